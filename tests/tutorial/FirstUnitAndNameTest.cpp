// The first unit selection and the name input against the local game server:
// the six candidates of both factions, a choice granted and made leader, a
// second choice answered "granted already" (1020001), and names refused on
// the device, refused by the server or registered. The tutorial overlay runs
// a step script of the test's own, so the events the screens send are seen.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Data/PlayerModel.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Tutorial/NameInputScene.h"
#include "Tutorial/SelectFirstUnitScene.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialLayer.h"
#include "Tutorial/TutorialTexts.h"
#include "TutorialScriptFiles.h"
#include "unit_detail/GrowthTestSupport.h"

namespace {

using growthtest::GrowthEnvironment;

class FirstUnitAndNameTest : public ::testing::Test {
protected:
    FirstUnitAndNameTest() { TutorialDirector::sharedInstance()->forgetScripts(); }
    ~FirstUnitAndNameTest() override {
        TutorialLayer::hide();
        TutorialDirector::sharedInstance()->forgetScripts();
        TutorialDirector::sharedInstance()->setProgress(10, 2047);
    }
    // The main tutorial at `step`, running a script of the test's own (it waits for ever at its end).
    void atStep(int step, const std::string& script) {
        tutorialtest::shipScript(env.dataDir + "scripts/", TutorialDirector::scriptFileOfStep(step), script, shipped);
        TutorialLayer::setIsTutorialEnabled(true);
        TutorialDirector::sharedInstance()->setProgress(step, 0);
    }
    std::vector<std::string> events() const {
        TutorialLayer* overlay = TutorialLayer::sharedInstance();
        return overlay ? overlay->getEvents() : std::vector<std::string>();
    }
    bool sawEvent(const std::string& name) const {
        for (const std::string& e : events())
            if (e == name) return true;
        return false;
    }
    // Frames in real time until the transport is idle and the delayed events have come.
    void settle() {
        ASSERT_TRUE(env.answered());
        ASSERT_TRUE(env.runUntil([] { return !NetworkManager::sharedInstance()->isRequest(); }));
        env.app->runFor(0.2f);
        ASSERT_TRUE(env.answered());
        env.app->runFor(0.2f);
    }
    std::string topDialogText() {
        DialogLayer* found = nullptr;
        std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
            if (auto* d = dynamic_cast<DialogLayer*>(n))
                if (!d->isRemoved()) found = d;
            for (engine::Node* child : n->getChildren()) walk(child);
        };
        walk(env.running());
        return found && found->getMessageLabel() ? found->getMessageLabel()->getString() : std::string();
    }
    DialogLayer* topDialog() {
        DialogLayer* found = nullptr;
        std::function<void(engine::Node*)> walk = [&](engine::Node* n) {
            if (auto* d = dynamic_cast<DialogLayer*>(n))
                if (!d->isRemoved()) found = d;
            for (engine::Node* child : n->getChildren()) walk(child);
        };
        walk(env.running());
        return found;
    }

    GrowthEnvironment env;
    bool shipped = false;
};

TEST_F(FirstUnitAndNameTest, TheCandidatesAreTheHeroesAndVillainsOfTheMasterData) {
    EXPECT_EQ(SelectFirstUnitLayer::halvornCards(), (std::vector<int>{1, 65, 51}));
    EXPECT_EQ(SelectFirstUnitLayer::kradaskCards(), (std::vector<int>{2, 66, 54}));
    for (const std::vector<int>* side : {&SelectFirstUnitLayer::halvornCards(), &SelectFirstUnitLayer::kradaskCards()})
        for (int card : *side) {
            UnitTemplate* unit = UnitTemplateManager::sharedInstance()->getUnitTemplate(card);
            ASSERT_NE(unit, nullptr) << card;
            EXPECT_FALSE(unit->getName().empty()) << card;
            // The robot form's figures and the element's name, never the empty defaults.
            std::string status = SelectFirstUnitLayer::statusText(card);
            EXPECT_EQ(status.find("ATK:0"), std::string::npos) << card << ": " << status;
            EXPECT_NE(status.find("属性:" + SelectFirstUnitLayer::elementName(unit->getElements())), std::string::npos);
            EXPECT_FALSE(SelectFirstUnitLayer::elementName(unit->getElements()).empty()) << card;
        }
}

// Each row: the front card of a choice and what follows, on one account in order. The server grants one first
// unit only; a repeated choice is answered 1020001 and the tutorial still goes on, a held unit of that card
// made leader, none made when the card is not held.
TEST_F(FirstUnitAndNameTest, AChoiceIsGrantedOnceAndARepeatedOneStillLetsTheTutorialGoOn) {
    env.startServer(false);  // a new player at the tutorial's first step
    env.logIn();
    atStep(4, "<call_method showWindow>\n<wait_for got_unit>\n<wait_for never>\n");
    env.run(SelectFirstUnitScene::create());
    env.app->runFor(1.0f);
    auto* layer = growthtest::findIn<SelectFirstUnitLayer>(env.running());
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->getWindowLayer()->isVisible()) << "the script opened the window";
    EXPECT_EQ(layer->getFrontCardId(), 1);
    layer->showKradaskIcons();
    env.app->runFor(1.0f);
    EXPECT_EQ(layer->carouselOrder(), (std::vector<int>{2, 66, 54}));
    for (int i = 0; i < 3; ++i) {
        layer->onClickRightButton();
        env.app->runFor(1.0f);
    }
    EXPECT_EQ(layer->getFrontCardId(), 2) << "three right turns bring 2 back to the front";

    struct Case {
        int turnsLeft;       // left turns from the villains' front before the choice
        int front;           // the card chosen
        int unitsOfCard;     // held units of that card afterwards
        bool leaderOfCard;   // the leader is a unit of that card
    };
    const Case cases[] = {
        {0, 2, 1, true},    // granted, locked and made leader
        {0, 2, 1, true},    // 1020001: the held unit is made leader again, nothing more granted
        {1, 66, 0, false},  // 1020001 for a card not held: the tutorial goes on without a new leader
    };
    std::string firstLeader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front);
        for (int i = 0; i < c.turnsLeft; ++i) {
            layer->onClickLeftButton();
            env.app->runFor(1.0f);
        }
        ASSERT_EQ(layer->getFrontCardId(), c.front);
        TutorialLayer* overlay = TutorialLayer::sharedInstance();
        ASSERT_NE(overlay, nullptr);
        std::size_t before = overlay->getEvents().size();
        layer->onClickIntroductionDecide();
        settle();
        EXPECT_TRUE(env.dialogs.empty()) << env.dialogs.front().text;
        ASSERT_GT(overlay->getEvents().size(), before);
        EXPECT_EQ(overlay->getEvents().back(), "got_unit");
        int held = 0;
        for (const auto& kv : UnitManager::sharedInstance()->getUnitList()) held += kv.second->getCardId() == c.front;
        EXPECT_EQ(held, c.unitsOfCard);
        Unit* leader = PlayerModel::getLeaderUnit();
        ASSERT_NE(leader, nullptr);
        EXPECT_EQ(leader->getCardId() == c.front, c.leaderOfCard);
        if (firstLeader.empty()) firstLeader = leader->getUniqueId();
        EXPECT_EQ(leader->getUniqueId(), firstLeader) << "one first unit, the leader ever since";
        env.dialogs.clear();
    }
}

// Names refused on the device (empty, or a character the name font cannot draw) send nothing; a name the
// server refuses shows its text and, in the tutorial, opens the name dialog again; a good name is registered
// and "rename_ok" is sent only after the success dialog's button.
TEST_F(FirstUnitAndNameTest, NamesAreRefusedOnTheDeviceOrByTheServerOrRegistered) {
    env.startServer();
    env.logIn();
    atStep(7, "<call_method onPushedRename>\n<wait_for rename_ok>\n<wait_for never>\n");
    env.run(NameInputScene::create());
    env.app->runFor(0.5f);
    auto* layer = growthtest::findIn<NameInputLayer>(env.running());
    ASSERT_NE(layer, nullptr);
    struct Case {
        const char* name;
        std::string shown;  // the dialog that follows
        bool sent;
    };
    const Case cases[] = {
        {"", JP::TXT_CHANGE_NAME_BETWEEN_NUM, false},
        {"テスト\x01隊長", JP::TXT_CHANGE_NAME_BETWEEN_NUM, false},
        {"ロボレーンの司令官です", "名前が長すぎます", true},  // eleven characters
        {"テスト隊長", JP::TXT_RENAME_DONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string before = Player::sharedInstance()->getName();
        layer->onPushedRenameYes(c.name);
        EXPECT_EQ(NetworkManager::sharedInstance()->isRequest(), c.sent);
        settle();
        EXPECT_EQ(topDialogText(), c.shown);
        EXPECT_FALSE(sawEvent("rename_ok")) << "not before the success dialog's button";
        DialogLayer* dialog = topDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->onAgreeButtonClick();
        env.app->runFor(0.2f);
        if (c.shown == JP::TXT_RENAME_DONE) {
            EXPECT_TRUE(sawEvent("rename_ok"));
            EXPECT_EQ(Player::sharedInstance()->getName(), "テスト隊長");
        } else {
            EXPECT_EQ(Player::sharedInstance()->getName(), before);
            // The tutorial's player must try again: the name dialog is open once more.
            EXPECT_NE(growthtest::findIn<EditBoxDialogLayer>(env.running()), nullptr);
        }
    }
    // The server holds the name registered.
    env.logIn();
    EXPECT_EQ(Player::sharedInstance()->getName(), "テスト隊長");
}

}  // namespace
