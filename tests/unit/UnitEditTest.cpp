// Party editing: pages, arrows and swipes, the long press on a slot, taps
// that open the unit list, the energy bonus of the page shown and the ways
// out; auto formation's three passes as a table, its popup and the unit
// confirmation dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Data/QuestStatusManager.h"
#include "Data/Unit.h"
#include "Misc/ZVLabel.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitConfirmationLayer.h"
#include "Unit/UnitDetailLayer.h"
#include "Mission/RaidReadyToMissionScene.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitTexts.h"
#include "UnitTestSupport.h"
#include "engine/platform/UserDefault.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

using unittest::cardRow;
using unittest::HomeEnvironment;
using Candidate = UnitAutoFormationLayer::Candidate;

namespace {

// Holds five units and puts three of them in party 1, which leaves its slots 3 and 4 (counted from
// zero) empty. Tests that need an empty slot tap slot 4, and tests that need a filled one use slot
// 0 or 1.
class UnitEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        unittest::loadUnitMasterData();
        HomeEnvironment::holdUnits(unittest::rows({cardRow("11", 1001, 12), cardRow("12", 1011, 20), cardRow("13", 1021, 5),
                                                   cardRow("14", 1031, 40), cardRow("15", 1041, 1)}));
        Player::sharedInstance()->setplayerCardId("11");
        unittest::holdParty(1, {"11", "12", "13"});
    }
    // Steps a frame after starting the scene and then asks which scene is running, so the layer
    // comes from the scene really on show. The result is null when that is not a party editing
    // scene, so callers check it before use.
    UnitEditLayer* enter(engine::Scene* scene) {
        env.run(scene);
        env.app->stepFrame();
        auto* edit = dynamic_cast<UnitEditScene*>(env.running());
        return edit ? edit->getLayer() : nullptr;
    }
    engine::Vec2 centre(engine::Node* node) {
        const engine::Size& size = node->getContentSize();
        return node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    }
    // The steps are distances from the previous point, not positions: {-40, 25} moves 40 to the
    // left, then 25 back, and lifts the finger 15 to the left of the start. The half second
    // afterwards lets the page come to rest before the caller checks it.
    void swipe(const engine::Vec2& from, const std::vector<float>& steps) {
        engine::Vec2 p = from;
        env.app->touchBegan(0, p);
        for (float dx : steps) {
            p.x += dx;
            env.app->touchMoved(0, p);
        }
        env.app->touchEnded(0, p);
        env.app->runFor(0.5f);
    }
    HomeEnvironment env;
};

TEST_F(UnitEditTest, ArrowsFollowThePageAndTurnIt) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(edit->getLeftArrow()->isVisible());
    EXPECT_TRUE(edit->getRightArrow()->isVisible());
    EXPECT_EQ(edit->getNextButton(), nullptr);  // from the others menu
    // Two presses in a row without a frame between them: the second arrives while the page still
    // moves, so the result is page 2 and not page 3.
    edit->onRightArrow(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    edit->onRightArrow(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);  // ignored while moving
    env.app->runFor(0.5f);
    EXPECT_EQ(edit->getPage(), 2);
    EXPECT_FALSE(edit->isMoving());
    EXPECT_FLOAT_EQ(edit->getContainer()->getPositionX(), edit->restingX(2));
    EXPECT_TRUE(edit->getLeftArrow()->isVisible());

    // Page 7 is the last one, so the right arrow is hidden. Its handler is called directly all the
    // same, to show that the page number stays at 7 and does not run past the end.
    edit = enter(UnitRoad::createUnitEditScene(7, ""));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->getLeftArrow()->isVisible());
    EXPECT_FALSE(edit->getRightArrow()->isVisible());
    edit->onRightArrow(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->runFor(0.5f);
    EXPECT_EQ(edit->getPage(), 7);
}

TEST_F(UnitEditTest, SwipesTurnPagesFlicksCountAndTheFirstPageSpringsBack) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    engine::Vec2 start = misc::getScreenXY(480, 300);
    // 40 + 40 = 80 to the right asks for the page before page 1. There is none, so the container
    // must return to the resting place of page 1.
    swipe(start, {40, 40});  // to the right on page 1
    EXPECT_EQ(edit->getPage(), 1);
    EXPECT_FLOAT_EQ(edit->getContainer()->getPositionX(), edit->restingX(1));
    // No single step exceeds 30, so this cannot count as a flick. The page turns because of the
    // whole distance, 3 * 20 = 60.
    swipe(start, {-20, -20, -20});  // 60 to the left in small steps
    EXPECT_EQ(edit->getPage(), 2);
    // A flick: one step of more than 30 to the left, ending near where it began.
    swipe(start, {-40, 25});
    // The finger was lifted only 15 to the left of its start (-40 + 25), the same length as the
    // next swipe, which turns nothing. The difference is the fast first step of 40.
    EXPECT_EQ(edit->getPage(), 3);
    // 15 in all, with no step over 30, meets neither condition; the container has to spring back
    // to page 3.
    swipe(start, {10, 5});  // too short
    EXPECT_EQ(edit->getPage(), 3);
    EXPECT_FLOAT_EQ(edit->getContainer()->getPositionX(), edit->restingX(3));
}

TEST_F(UnitEditTest, HoldingAFilledSlotOpensItsDetailOnceAndNotTheList) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    // Page and slot both count from zero, so (0, 1) is the second slot of party 1, which holds
    // unit "12".
    engine::ControlButton* slot = edit->slotButton(0, 1);
    ASSERT_NE(slot, nullptr);
    engine::Vec2 at = centre(slot);
    env.app->touchBegan(0, at);
    // The finger stays down for the whole 1.2 seconds. The detail has to open during the hold, not
    // when the finger lifts.
    env.app->runFor(1.2f);
    EXPECT_EQ(edit->getLastDetailId(), "12");
    std::size_t windows = 0;
    // The comparison adds 1 for each child that is a detail window. A hold that fired again while
    // the finger was down would give 2.
    for (engine::Node* child : edit->getChildren()) windows += dynamic_cast<UnitDetailLayer*>(child) != nullptr;
    EXPECT_EQ(windows, 1u);
    // Lifting the finger over the same slot would otherwise look like a tap and open the unit
    // list; after a hold it must not.
    env.app->touchEnded(0, at);
    env.app->stepFrame();
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
}

TEST_F(UnitEditTest, APressThatTurnsIntoADragOpensNothing) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    engine::Vec2 at = centre(edit->slotButton(0, 0));
    env.app->touchBegan(0, at);
    // Moving by 8 is enough to call off the hold, but too little to turn the page. The touch then
    // lasts the same 1.2 seconds as in the hold test, so the movement alone makes the difference.
    env.app->touchMoved(0, at + engine::Vec2(8, 0));
    env.app->runFor(1.2f);
    env.app->touchEnded(0, at + engine::Vec2(8, 0));
    env.app->runFor(0.5f);
    EXPECT_EQ(edit->getLastDetailId(), "");
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    EXPECT_EQ(edit->getPage(), 1);
}

TEST_F(UnitEditTest, ATapOnASlotOpensTheUnitListForThePageShown) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditSceneFromPartySelection(1, 1, ""));
    ASSERT_NE(edit, nullptr);
    // The tap goes through the real touch path instead of calling a handler, so it also shows that
    // the button can be reached at its place on the screen.
    env.tapNode(edit->slotButton(0, 4));  // empty
    auto* list = dynamic_cast<UnitListScene*>(HomeEnvironment::nextScene());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getLayer()->getMode(), kUnitListModePartyEdit);
    EXPECT_EQ(list->getLayer()->getDeckNo(), 1);
    EXPECT_EQ(list->getLayer()->getFromPartySelection(), 1);
}

TEST_F(UnitEditTest, WithoutAnyPartyEveryPageShowsEmptySlots) {
    // Replaces the parties that SetUp stored, party 1 included, so no page finds a party to show.
    // This has to happen before the scene is built.
    DeckManager::sharedInstance()->initWithArray(engine::Array::create());
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    std::vector<engine::LabelTTF*> labels;
    unittest::findAll<engine::LabelTTF>(edit->getContainer(), labels);
    int empty = 0;
    for (engine::LabelTTF* l : labels) empty += l->getString() == JP::TXT_UNIT_NOT_ORGANIZED;
    // Seven pages of five slots: 7 * 5 = 35. The search starts at the container, so labels outside
    // the pages are not counted.
    EXPECT_EQ(empty, 35);
}

TEST_F(UnitEditTest, TheEnergyBonusFollowsThePageAndCountsFilledSlots) {
    unittest::holdParty(1, {"11", "12", "13"});
    int expected = 0;
    for (const char* id : {"11", "12", "13"}) expected += UnitManager::sharedInstance()->getUnitData(id)->getVqBonus();
    // Guards the test itself: with a bonus of 0 for party 1, the later check that page 2 shows 0
    // would pass even if the value did not follow the page.
    ASSERT_GT(expected, 0);
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getVqBonus(), expected);
    edit->onRightArrow(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // The bonus is read once the page has come to rest. Page 2 has no party, so its sum is 0.
    env.app->runFor(0.5f);
    EXPECT_EQ(edit->getVqBonus(), 0);
}

TEST_F(UnitEditTest, TheWaysOut) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    // This scene was not opened from a party selection, so back leads to the others menu. The new
    // scene is only queued at first; the frame stepped below makes the change before the next part
    // of the test enters its own scene.
    edit->onBack(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(HomeEnvironment::nextName(), "OthersScene");
    env.app->stepFrame();

    // From mission preparation: the next button stores the page and opens the raid's preparation for
    // category 6, which takes back the boss pass it handed over.
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(6);
    selection->setSelectCategoryId(2);
    selection->setSelectQuestRaidPass("pass-7");
    edit = enter(UnitRoad::createUnitEditSceneFromPartySelection(3, 1, ""));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(edit->getNextButton(), nullptr);
    edit->onMission(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // The page is stored counting from zero: page 3 becomes 2. The default of -1 tells a missing
    // key from page 1, which would be stored as 0.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("deck_No", -1), 2);
    auto* raid = dynamic_cast<RaidReadyToMissionScene*>(HomeEnvironment::nextScene());
    ASSERT_NE(raid, nullptr);
    ASSERT_NE(raid->getLayer(), nullptr);
    EXPECT_EQ(raid->getLayer()->getRaidPassId(), "pass-7");
    env.app->stepFrame();
    // The cache and the selection manager are shared and outlive this test, so both are put back;
    // otherwise a later test would start with category 6 still selected.
    RaidReadyToMissionScene::clearCache();
    selection->setSelectQuestRaidPass("");
    selection->setSelectCategoryId(1);
    selection->setSelectQuestCategoryId(0);
}

// ---------------------------------------------------------------- auto formation

TEST(UnitAutoFormationRulesTest, ThreePasses) {
    // A candidate reads as unit id, card id, element, weapon type, attack. In the third case, for
    // element 2, unit 1 is the one unit of that element. Among the others, unit 5 is strongest
    // with 95 but shares card 100 with unit 1 and is passed over. Units 2 and 3 both get in
    // although they share card 200, then 4 and 6 fill the party to five.
    struct Case {
        const char* what;
        std::vector<Candidate> units;
        int element;
        std::vector<std::string> expected;
    } cases[] = {
        {"two weapon-type-1 units first, even copies of one card, then distinct cards by attack",
         {{"1", 100, 1, 1, 50}, {"2", 100, 1, 1, 60}, {"3", 101, 1, 2, 90}, {"4", 102, 1, 2, 80}, {"5", 103, 1, 2, 70},
          {"6", 104, 1, 2, 10}},
         1,
         {"2", "1", "3", "4", "5"}},
        {"pass 2 skips cards already picked, so the copies of a weapon-type-1 card are not added again",
         {{"1", 100, 1, 1, 50}, {"2", 100, 1, 2, 99}, {"3", 101, 1, 2, 40}},
         1,
         {"1", "3"}},
        {"short of five: the strongest of other elements with cards not yet in, two copies allowed",
         {{"1", 100, 2, 2, 50}, {"2", 200, 3, 2, 90}, {"3", 200, 3, 2, 80}, {"4", 300, 4, 2, 70}, {"5", 100, 5, 2, 95},
          {"6", 400, 5, 2, 5}},
         2,
         {"1", "2", "3", "4", "6"}},
        {"an element without units still gets a party", {{"1", 100, 1, 2, 50}, {"2", 101, 1, 2, 60}}, 3, {"2", "1"}},
        {"no units, no party", {}, 5, {}},
    };
    for (const Case& c : cases) {
        // The rules work on plain values, so no screen or held units are needed. One call gives
        // the parties of all elements; element n is at index n - 1, and five entries come back
        // even for an empty list of units.
        std::vector<std::vector<std::string>> proposals = UnitAutoFormationLayer::propose(c.units);
        ASSERT_EQ(proposals.size(), 5u);
        EXPECT_EQ(proposals[static_cast<std::size_t>(c.element - 1)], c.expected) << c.what;
    }
}

TEST_F(UnitEditTest, AutoFormationOpensOnElementFiveAndAnEmptyProposalCannotBeOrganised) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    edit->onRecommend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* popup = unittest::find<UnitAutoFormationLayer>(env.running());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getSelectedElement(), 5);
    engine::Node* cursor = popup->getChildByTag(UnitAutoFormationLayer::kCursorTag);
    engine::Node* five = popup->getChildByTag(UnitAutoFormationLayer::kElementTagBase + 5);
    ASSERT_NE(cursor, nullptr);
    EXPECT_FLOAT_EQ(cursor->getPositionX(), five->getPositionX());
    // The five held units have five different cards, so whatever the element, the units of other
    // elements fill the party up to five.
    EXPECT_EQ(popup->infoBoxCount(), 5u);
    EXPECT_NE(popup->getChildByTag(UnitAutoFormationLayer::kBonusValueTag), nullptr);
    // Touches under the popup reach nothing.
    env.tapNode(edit->slotButton(0, 4));
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    popup->close();

    // With no units held, a popup opened afresh has nothing to propose. The first popup was closed
    // before this, so the search below cannot find it by mistake.
    HomeEnvironment::holdUnits("[]");
    edit->onRecommend(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    popup = unittest::find<UnitAutoFormationLayer>(env.running());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->infoBoxCount(), 0u);
    EXPECT_FALSE(popup->getOrganizeButton()->isEnabled());
    EXPECT_NE(popup->getChildByTag(UnitAutoFormationLayer::kNoneTag), nullptr);
    EXPECT_EQ(popup->getChildByTag(UnitAutoFormationLayer::kBonusPictureTag), nullptr);
    std::size_t before = env.backend->requests().size();
    // Calls the handler behind the disabled button directly. It must refuse an empty proposal on
    // its own, so the number of requests stays the same.
    popup->putDeck();
    EXPECT_EQ(env.backend->requests().size(), before);
}

// An engine object, because the dialog calls its handlers through a target and a member function.
// The two counters tell which answer came.
struct Callbacks : engine::Ref {
    void agree() { ++agreed; }
    void disagree() { ++disagreed; }
    int agreed = 0;
    int disagreed = 0;
};

TEST_F(UnitEditTest, TheConfirmationDialogByKind) {
    UnitEditLayer* edit = enter(UnitRoad::createUnitEditScene(1, ""));
    ASSERT_NE(edit, nullptr);
    // Created with new, so the test owns one reference and keeps it until the release at the end.
    // The same object serves all three dialogs, and its counts add up across them.
    auto* calls = new Callbacks();
    // Kind 1: buttons at 30 % and 70 % of the window; a touch elsewhere does nothing.
    UnitConfirmationLayer* dialog = UnitConfirmationLayer::showDialog(
        "?", misc::getScreenXY(480, 320), kUnitConfirmationLayerTypeYesNo, calls,
        engine::callfunc_selector(&Callbacks::agree), nullptr, nullptr);
    ASSERT_NE(dialog, nullptr);
    engine::Size window = dialog->getWindow()->getContentSize();
    EXPECT_FLOAT_EQ(dialog->getAgreeButton()->getPositionX(), window.width * 0.7f);
    EXPECT_FLOAT_EQ(dialog->getDisagreeButton()->getPositionX(), window.width * 0.3f);
    EXPECT_FLOAT_EQ(dialog->getAgreeButton()->getPositionY(), window.height * 0.2f);
    env.app->stepFrame();
    // The slot under the dialog is the empty one that opens the unit list when tapped without a
    // dialog. No scene being queued shows that the dialog keeps the touch.
    env.tapNode(edit->slotButton(0, 4));
    EXPECT_EQ(HomeEnvironment::nextScene(), nullptr);
    env.tapNode(dialog->getDisagreeButton());  // an empty pair: it only closes
    // The dialog has left the scene here, so the old pointer must not be used again before the
    // next showDialog replaces it.
    EXPECT_EQ(unittest::find<UnitConfirmationLayer>(env.running()), nullptr);
    EXPECT_EQ(env.sounds().back(), 9001);

    dialog = UnitConfirmationLayer::showDialog("?", misc::getScreenXY(480, 320), kUnitConfirmationLayerTypeYesNo, calls,
                                               engine::callfunc_selector(&Callbacks::agree), nullptr, nullptr);
    env.app->stepFrame();
    // The agree handler runs once, and the last sound is 9005 where the disagree button gave 9001.
    // The sounds tell the two buttons apart even when no handler is set.
    env.tapNode(dialog->getAgreeButton());
    EXPECT_EQ(calls->agreed, 1);
    EXPECT_EQ(env.sounds().back(), 9005);
    // Any kind but 0, 1 and 4: a text "OK" that answers like the disagree button.
    dialog = UnitConfirmationLayer::showDialog("?", misc::getScreenXY(480, 320), 7, calls,
                                               engine::callfunc_selector(&Callbacks::agree), calls,
                                               engine::callfunc_selector(&Callbacks::disagree));
    env.app->stepFrame();
    // A one-button dialog keeps its button in the agree place and has no disagree button. Tapping
    // it runs the disagree pair: agreed stays at 1 from the dialog before, and disagreed goes from
    // 0 to 1.
    EXPECT_EQ(dialog->getDisagreeButton(), nullptr);
    env.tapNode(dialog->getAgreeButton());
    EXPECT_EQ(calls->agreed, 1);
    EXPECT_EQ(calls->disagreed, 1);
    calls->release();
}

}  // namespace
