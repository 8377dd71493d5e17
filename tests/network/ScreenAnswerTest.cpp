// The screens that apply a server answer (quest entry and result, the
// continue's payment, unit sale and training, the automatic party, chip
// tuning, the shop menu's holding limits, the coin shop's payment, the draw,
// the medal exchange, the present list and its receipt, the friend list),
// each driven through its own buttons against the local game
// server (its rules in-process, or over loopback for the coin shop's store):
// the server's real answer of the flow is taken once, then every damaged form
// of it is handed to the screen in its place. Each one shows the error
// dialog, leaves every store as it was and leaves the screen where the player
// can try again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Battle/BattleContinueLayer.h"
#include "Battle/BattleEnd.h"
#include "Data/AnswerRule.h"
#include "Data/CurrencyManager.h"
#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/RecordValues.h"
#include "Equipment/EquipmentListScene.h"
#include "Friend/FriendMenuScene.h"
#include "Gacha/GachaMenuScene.h"
#include "Gacha/GachaSfxScene.h"
#include "Home/PresentboxScene.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Network/ApiManager.h"
#include "Shop/MedalItemShopLayer.h"
#include "Shop/MedalSfxLayer.h"
#include "Shop/MedalUnitShopLayer.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Mission/ReadyToMissionScene.h"
#include "Network/NetworkTexts.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchaseList.h"
#include "Shop/PurchasePopup.h"
#include "Shop/PurchaseService.h"
#include "Title/TitleScene.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitSellLayer.h"
#include "battle_scene/BattleEndTestSupport.h"
#include "home/HomeTestSupport.h"
#include "shop/ShopTestSupport.h"
#include "engine/network/HttpBackend.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"
#include "network/DamagedAnswers.h"

namespace {

using hometest::findIn;

// Each case brings a screen to the point just before its request, reads the values to be kept, and
// gives eachDamagedAnswer two callbacks: one presses the button, the other compares screen and
// stores with those values. The name passed to the second is the damaged form; it goes into the
// messages because one case runs through many forms.
class ScreenAnswerTest : public battleendtest::BattleEndFixture {
protected:
    void SetUp() override {
        BattleEndFixture::SetUp();
        // The switch wraps the back end the base fixture made, so the base SetUp has to run first.
        // The client then gets the switch in its place, and requests of the screens pass through
        // it.
        answers = std::make_shared<hostile::AnswerSwitch>(backend);
        engine::network::HttpClient::getInstance()->setBackend(answers);
    }
    // Logs in again, as the title does, after the server's state was edited.
    void logInAgain() {
        // Calls the game's rules directly instead of going through HttpClient, so this login does
        // not pass the switch and cannot be taken for the answer under test.
        robolane_server::Answer login =
            env.game->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), player);
        // An ASSERT in a void helper leaves only the helper: the case is marked failed but its
        // body goes on after the call. The same holds for agreeDialog, runScene and the callbacks
        // below.
        ASSERT_FALSE(login.isError());
        TitleLayer::applyLoginAnswer(login.body);
    }
    // A running scene with a plain layer to lay the screens on.
    engine::Layer* stage() {
        // The frame is stepped before the layer is returned, so that screens are added to a scene
        // that has already been taken up by the director.
        engine::Scene* scene = engine::Scene::create();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
        return layer;
    }

    // Fills in what is the same for each case of this fixture: the switch, the recorded network
    // dialogs and settle() as the wait. The default Showing is for screens that report errors
    // through NetworkDialog alone; those that open a DialogLayer pass ownDialogs().
    void eachDamagedAnswer(const std::string& path, const hostile::Send& send, const hostile::Check& check,
                           const hostile::Showing& showing = hostile::Showing()) {
        // The namespace is needed: without it the name would find this member itself, which takes
        // other arguments.
        hostile::eachDamagedAnswer(*answers, dialogs, [this] { return settle(); }, path, send, check, showing);
    }

    // The dialogs the screens show themselves, open in the running scene.
    static void openDialogs(engine::Node* node, std::vector<DialogLayer*>& out) {
        // A null node ends the walk quietly, so the running scene can be passed without a check.
        if (!node) return;
        // A dialog already removed may still hang in the tree. It is left out here, or
        // agreeDialog, which wants exactly one, would count it too.
        if (auto* d = dynamic_cast<DialogLayer*>(node))
            if (!d->isRemoved()) out.push_back(d);
        // The walk goes on below a dialog as well, so one dialog laid on another is found. Parents
        // come before their children in the list.
        for (engine::Node* child : node->getChildren()) openDialogs(child, out);
    }
    // Collects afresh on each call. The pointers are not retained, so use them before the tree
    // changes and ask again after a frame.
    std::vector<DialogLayer*> openDialogs() {
        std::vector<DialogLayer*> out;
        openDialogs(env.app->runningScene(), out);
        return out;
    }
    // Agrees to the one dialog open (a question the screen asks before it sends).
    void agreeDialog() {
        std::vector<DialogLayer*> open = openDialogs();
        // Exactly one is required: none means the screen asked nothing, and with two it would be
        // unclear which question is being agreed to. It also guards the access to the first
        // element below.
        ASSERT_EQ(open.size(), 1u);
        open[0]->onAgreeButtonClick();
        env.app->stepFrame();
    }
    // The screen's own dialogs: their texts; each is closed (its button's way on is the screen's own test's).
    hostile::Showing ownDialogs(std::vector<std::string> required = {}, std::vector<std::string> longLists = {}) {
        // Describes to eachDamagedAnswer how a screen reports errors in its own DialogLayers. The
        // two lists are passed on unchanged; the part done here is the callback that reads and
        // closes the dialogs.
        hostile::Showing showing;
        showing.rows = true;
        showing.required = std::move(required);
        showing.longLists = std::move(longLists);
        // The callback keeps the fixture's pointer, so the Showing must be used up within the case
        // that made it.
        showing.own = [this] {
            std::vector<std::string> texts;
            for (DialogLayer* d : openDialogs()) {
                // A dialog without a message label gives an empty text, so the list still has one
                // entry for each open dialog.
                texts.push_back(d->getMessageLabel() ? d->getMessageLabel()->getString() : std::string());
                // Closing matters for the next form: an error dialog left open together with the
                // next question would make two, and agreeDialog would fail. Removing inside the
                // loop is fine because the loop runs over a collected list, not over the nodes'
                // children.
                d->removeDialog();
            }
            env.app->stepFrame();
            return texts;
        };
        return showing;
    }
    // Searches depth first, the given node included, and returns the first match or nullptr. Tags
    // need not be unique in a whole scene, so callers start from the narrowest node they have,
    // such as the menu's body or the item shop.
    static engine::ControlButton* buttonTagged(engine::Node* node, int tag) {
        if (!node) return nullptr;
        // The type is tested before the tag, so another kind of node with the same tag is passed
        // over and its children are still searched.
        if (auto* b = dynamic_cast<engine::ControlButton*>(node))
            if (b->getTag() == tag) return b;
        for (engine::Node* child : node->getChildren())
            if (engine::ControlButton* b = buttonTagged(child, tag)) return b;
        return nullptr;
    }
    // Every text shown under a node.
    static void textsUnder(engine::Node* node, std::vector<std::string>& out) {
        // Appends to the list without clearing it. Visibility is not looked at: a label counts as
        // soon as it is in the tree.
        if (!node) return;
        if (auto* label = dynamic_cast<engine::LabelTTF*>(node)) out.push_back(label->getString());
        for (engine::Node* child : node->getChildren()) textsUnder(child, out);
    }
    // Runs a scene as the next screen, after the one running goes.
    void runScene(engine::Scene* scene) {
        ASSERT_NE(scene, nullptr);
        env.app->director()->runWithScene(scene);
        env.app->stepFrame();
    }

    // Held by the fixture as well as given to the client, because eachDamagedAnswer needs the
    // switch itself to swap the answers.
    std::shared_ptr<hostile::AnswerSwitch> answers;
};

TEST_F(ScreenAnswerTest, UnitSale) {
    Unit* spare = nullptr;
    // The loop does not stop at a match, so with several such units the last one in the store's
    // order is used. The assertion below catches an account that holds none.
    for (const auto& held : UnitManager::sharedInstance()->getUnitList())
        if (held.second->getCardId() == 1001 && held.second->getLevel() == 20) spare = held.second;
    ASSERT_NE(spare, nullptr);
    // The id is kept rather than the pointer, so the check can ask the store again without relying
    // on the old object still being there.
    const std::string id = spare->getUniqueId();
    engine::Layer* layer = stage();
    UnitSellLayer* sale = nullptr;
    eachDamagedAnswer(
        UnitSellLayer::kPath,
        [&](const std::vector<NetworkDialog::Request>&) {
            // Each form gets a new popup, so the one of the form before is closed first and given
            // a frame to go. In the first round there is none yet.
            if (sale) sale->onClose();
            env.app->stepFrame();
            sale = UnitSellLayer::create({id});
            ASSERT_NE(sale, nullptr);
            layer->addChild(sale);
            env.app->stepFrame();
            sale->onSell();
        },
        [&](const std::string& name) {
            // Comparing with this round's pointer shows that the popup was neither closed nor
            // replaced by another.
            EXPECT_EQ(findIn<UnitSellLayer>(layer), sale) << name << ": the popup stays for another try";
            // The sale takes the unit out of the store only after a good answer; finding it by its
            // id shows that the damaged one was not applied.
            EXPECT_NE(UnitManager::sharedInstance()->getUnitData(id), nullptr) << name;
        });
}

TEST_F(ScreenAnswerTest, UnitTraining) {
    Unit* unit = nullptr;
    // Level 1 is part of the choice because the check below expects the window to go on showing
    // "Lv. 1" as the current level.
    for (const auto& held : UnitManager::sharedInstance()->getUnitList())
        if (held.second->getCardId() == 1001 && held.second->getLevel() == 1) unit = held.second;
    ASSERT_NE(unit, nullptr);
    const std::string id = unit->getUniqueId();
    engine::Layer* layer = stage();
    UnitDetailLayer* detail = UnitDetailLayer::create(id, 0);
    ASSERT_NE(detail, nullptr);
    layer->addChild(detail);
    env.app->stepFrame();
    // The training window opens as a child of the detail layer, which is why it is looked up there
    // and not on the stage.
    detail->onReinforce();
    UnitReinforceLayer* training = findIn<UnitReinforceLayer>(detail);
    ASSERT_NE(training, nullptr);
    training->onPlus();
    // Read after the plus, so it holds the raised target. A window that was reset or rebuilt by a
    // damaged answer would show another text.
    const std::string target = training->targetText();
    // One window serves all forms, unlike in the unit sale: each round presses OK on the same
    // layer, so an answer that left it unusable would spoil the rounds after it.
    eachDamagedAnswer(
        UnitReinforceLayer::kPathLevel, [&](const std::vector<NetworkDialog::Request>&) { training->onOk(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<UnitReinforceLayer>(detail), training) << name;
            EXPECT_EQ(training->currentText(), "Lv. 1") << name;
            EXPECT_EQ(training->targetText(), target) << name;
        });
}

TEST_F(ScreenAnswerTest, AutomaticParty) {
    engine::Layer* layer = stage();
    UnitAutoFormationLayer* proposal = UnitAutoFormationLayer::create();
    ASSERT_NE(proposal, nullptr);
    layer->addChild(proposal);
    env.app->stepFrame();
    // Writes three parties of five slots into one string. Each slot adds its comma even when its
    // unit id is empty, so a unit that only changes places shows too: "a,," differs from ",a,". A
    // missing party adds nothing.
    auto partyText = [] {
        std::string text;
        for (int deck = 0; deck < 3; ++deck)
            if (Deck* d = DeckManager::sharedInstance()->getDeck(deck))
                for (int slot = 0; slot < 5; ++slot) text += d->getDeckUnit(slot) + ",";
        return text;
    };
    const std::string parties = partyText();
    // The same proposal is sent again for each form, so both it and the parties must come through
    // each answer unchanged.
    eachDamagedAnswer(
        "deck/organize", [&](const std::vector<NetworkDialog::Request>&) { proposal->putDeck(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<UnitAutoFormationLayer>(layer), proposal) << name << ": the proposal stays";
            EXPECT_EQ(partyText(), parties) << name;
        });
}

TEST_F(ScreenAnswerTest, ChipTuning) {
    // The chip fitted to a unit at the start, whose parts the account holds.
    std::string chip;
    // Only a chip with a unit behind it counts, since getEquipUnit gives an empty string for the
    // others. Without a break, the last fitted chip is taken.
    for (const auto& held : ForceChipManager::sharedInstance()->getForceChipList())
        if (!ForceChipEquipmentManager::sharedInstance()->getEquipUnit(held.first).empty()) chip = held.first;
    ASSERT_FALSE(chip.empty());
    env.app->director()->runWithScene(UnitRoad::createEquipmentListScene(1, "", 0));
    env.app->stepFrame();
    EquipmentListLayer* list = findIn<EquipmentListLayer>(env.app->runningScene());
    ASSERT_NE(list, nullptr);
    // The window is laid under the list layer, so it can be found from there at once, without a
    // frame in between.
    list->openTuning(chip);
    ForceChipReinforceLayer* window = findIn<ForceChipReinforceLayer>(list);
    ASSERT_NE(window, nullptr);
    window->onClickPlus();
    // Taken after one press of plus, so it carries the chosen step. If it is equal after each
    // answer, the choice on the window was not lost.
    const std::string body = window->requestBody();
    eachDamagedAnswer(
        ForceChipReinforceLayer::kPath,
        [&](const std::vector<NetworkDialog::Request>&) { window->onClickReinforce(); },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<ForceChipReinforceLayer>(list), window) << name << ": the window stays for another try";
            EXPECT_EQ(window->requestBody(), body) << name;
        });
}

TEST_F(ScreenAnswerTest, QuestEntry) {
    engine::Scene* scene = ReadyToMissionScene::create(nullptr, 1, 1, 1, 1, 1);
    ASSERT_NE(scene, nullptr);
    env.app->director()->runWithScene(scene);
    env.app->runFrames(40);  // the window moves in
    ReadyToMissionLayer* ready = findIn<ReadyToMissionLayer>(scene);
    ASSERT_NE(ready, nullptr);
    eachDamagedAnswer(
        "quest/enter", [&](const std::vector<NetworkDialog::Request>&) { ready->startMission(); },
        [&](const std::string& name) {
            EXPECT_FALSE(ready->isBusy()) << name << ": the start can be pressed again";
            // Expected to be plainly false, not compared with an earlier value: no quest has been
            // entered here, so a damaged entry must not leave a save to resume.
            EXPECT_FALSE(MissionReturnManager::sharedManager()->missionReturnFlg) << name << ": no resume save";
            EXPECT_EQ(env.app->runningScene(), scene) << name;
        });
}

TEST_F(ScreenAnswerTest, QuestResult) {
    enterAndOpen(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    // The victory is set by hand, so the report can be sent without playing the fight.
    battle->model().m_isVictory = true;
    // The quest has been entered by now, so the flag's value is read here and compared later
    // instead of being assumed.
    const bool resumable = MissionReturnManager::sharedManager()->missionReturnFlg;
    bool first = true;
    eachDamagedAnswer(
        "quest/out",
        [&](const std::vector<NetworkDialog::Request>& before) {
            // The report goes once by itself; after that only from the error dialog's OK.
            if (first) battle->questOutRequest();
            else if (!before.empty()) before.back().agree();
            // After the first round a new report comes only from agreeing to the latest dialog
            // shown before this send. The check for an empty list protects back(), which must not
            // be called on an empty vector.
            first = false;
        },
        [&](const std::string& name) {
            // A result would be a child at the overlay's height. The continue offer uses the same
            // height, so the tag is needed to tell the two apart.
            for (engine::Node* child : battle->getChildren())
                EXPECT_FALSE(child->getZOrder() == BattleEnd::kOverlayZ && child->getTag() != BattleEnd::kContinueTag)
                    << name << ": no result";
            EXPECT_EQ(MissionReturnManager::sharedManager()->missionReturnFlg, resumable) << name;
        });
}

TEST_F(ScreenAnswerTest, ContinuePayment) {
    // Changes only the server's record: the entry with currency_id 1 is set to 5, and other
    // currencies stay as they are. The client learns of it through the login that follows.
    editPlayer([](robolane_server::JObject& doc) {
        for (auto& r : doc["currencies"].get<robolane_server::JArray>())
            if (robolane_server::getInt(r, "currency_id") == 1)
                r.get<robolane_server::JObject>()["quantity"] = robolane_server::num(5);
    });
    // Has to come after the edit and before the battle opens, so that the client's own store holds
    // the new amount when the offer is made.
    logInAgain();
    enterAndOpen(BattleQuestKey{1, 1, 1, 1, 1, 1});
    BattleLayer* battle = layer();
    ASSERT_NE(battle, nullptr);
    // The offer of a lost fight, over the frozen battle.
    battle->model().freezeForEnd();
    BattleContinueScene* offer = BattleContinueScene::create(1000, {}, nullptr, nullptr, false);
    ASSERT_NE(offer, nullptr);
    // Laid on by hand with the height and tag from BattleEnd, so that the battle can be asked for
    // it through continueScene() in the check.
    battle->addChild(offer, BattleEnd::kOverlayZ, BattleEnd::kContinueTag);
    env.app->stepFrame();
    BattleContinueLayer* continueLayer = offer->getLayer();
    ASSERT_NE(continueLayer, nullptr);
    bool first = true;
    eachDamagedAnswer(
        "player/thinguse",
        [&](const std::vector<NetworkDialog::Request>& before) {
            // Paid once by the press; after that again only from the error dialog's OK.
            if (first) continueLayer->useZeltCoin();
            else if (!before.empty()) before.back().agree();
            first = false;
        },
        [&](const std::string& name) {
            // The same offer must still be there after each form. A payment wrongly taken as made
            // would remove it and let the battle continue.
            EXPECT_EQ(battle->continueScene(), offer) << name << ": the offer stays; the fight does not go on unpaid";
        });
}

TEST_F(ScreenAnswerTest, ShopMenuUnitPlaces) {
    // Gives the account 5 of currency 1 on the server, as in the continue's case, so that the real
    // answer is one of a purchase that goes through.
    editPlayer([](robolane_server::JObject& doc) {
        for (auto& r : doc["currencies"].get<robolane_server::JArray>())
            if (robolane_server::getInt(r, "currency_id") == 1)
                r.get<robolane_server::JObject>()["quantity"] = robolane_server::num(5);
    });
    logInAgain();
    engine::Layer* layer = stage();
    PurchaseList* shop = PurchaseList::create();
    ASSERT_NE(shop, nullptr);
    layer->addChild(shop);
    env.app->stepFrame();
    // Requests the shop may send while opening are finished here, before the switch begins to swap
    // answers.
    ASSERT_TRUE(settle());
    // Read after the login and the shop's opening, so that what they bring in is part of the value
    // and not taken for a change by a damaged answer.
    const int limit = Player::sharedInstance()->getCardCountLimit();
    eachDamagedAnswer(
        "player/thinguse",
        [&](const std::vector<NetworkDialog::Request>&) {
            // A new popup is made for each form and agreed to directly. The shop below it is the
            // same throughout, and the check looks for that one.
            PurchasePopup* popup = PurchasePopup::create(kPurchaseTypeUnit);
            ASSERT_NE(popup, nullptr);
            shop->addChild(popup);
            popup->onAgreePurchase();
        },
        [&](const std::string& name) {
            EXPECT_EQ(Player::sharedInstance()->getCardCountLimit(), limit) << name;
            EXPECT_EQ(findIn<PurchaseList>(layer), shop) << name << ": the shop stays";
        });
}

// The draw: a draw of the gold lottery (1000 gold), agreed in its question.
TEST_F(ScreenAnswerTest, Draw) {
    GachaMenuScene* scene = GachaMenuScene::createWithCurrencyTab(10003);
    runScene(scene);
    GachaMenuLayer* menu = scene->getLayer();
    ASSERT_NE(menu, nullptr);
    // The search starts at the menu's body, so a button elsewhere in the scene with the same tag
    // cannot be picked.
    engine::ControlButton* draw =
        buttonTagged(menu->getChildByTag(GachaMenuLayer::kBodyTag), 10000);
    ASSERT_NE(draw, nullptr);
    eachDamagedAnswer(
        "gachashop",
        [&](const std::vector<NetworkDialog::Request>&) {
            // The press only opens the question; the request goes out once agreeDialog has
            // answered it. The frame between them lets the dialog appear.
            menu->onPushedExecute(draw, engine::ControlEvent::TOUCH_UP_INSIDE);
            env.app->stepFrame();
            agreeDialog();
        },
        [&](const std::string& name) {
            EXPECT_EQ(env.app->runningScene(), scene) << name << ": no presentation of a draw not read";
            // A change of scene may be waiting while the old scene still runs, so the next scene
            // is checked besides the running one.
            EXPECT_EQ(env.app->director()->getNextScene(), nullptr) << name;
            EXPECT_FALSE(LightLoadingLayer::isShow()) << name << ": the cover is down";
            // No row of a draw may be left behind: the presentation would otherwise have something
            // to show from an answer that was refused.
            EXPECT_EQ(RecordValues::countOf(ApiManager::sharedInstance()->getPostGachashopGetInfo()), 0u) << name;
        },
        ownDialogs({"playerdata.playercards", "balance"}, {"playerdata.playercards"}));
    // The button still draws: the server's answer plays the presentation.
    const std::size_t units = UnitManager::sharedInstance()->getUnitList().size();
    // Presses the very button used in the rounds before, which shows that the menu still works
    // after all the damaged forms.
    menu->onPushedExecute(draw, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    agreeDialog();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(openDialogs().empty());
    // The presentation may still be waiting as the next scene or may already run, depending on the
    // frames settle() took. The waiting one is preferred.
    engine::Scene* next = env.app->director()->getNextScene() ? env.app->director()->getNextScene() : env.app->runningScene();
    EXPECT_NE(dynamic_cast<GachaSfxScene*>(next), nullptr);
    EXPECT_EQ(RecordValues::countOf(ApiManager::sharedInstance()->getPostGachashopGetInfo()), 1u);
    // Only guards against units being lost; that exactly one draw was read is shown by the count
    // of rows above.
    EXPECT_GE(UnitManager::sharedInstance()->getUnitList().size(), units);
}

// The medal exchange of the unit on sale and of an item, in the lottery menu's medal tab.
TEST_F(ScreenAnswerTest, MedalExchange) {
    GachaMenuScene* scene = GachaMenuScene::create(true);
    runScene(scene);
    MedalUnitShopLayer* units = findIn<MedalUnitShopLayer>(scene);
    MedalItemShopLayer* items = findIn<MedalItemShopLayer>(scene);
    ASSERT_NE(units, nullptr);
    ASSERT_NE(items, nullptr);
    // Both loops and the last exchange compare with this amount, so it is read once before
    // anything is pressed.
    const int medals = CurrencyManager::sharedInstance()->getMedalQuantity();
    ASSERT_GT(medals, 0);
    // Shared by the unit and the item exchange: both stay in the same scene, use the same cover
    // and effect, and pay from the same medals.
    auto check = [&](const std::string& name) {
        EXPECT_EQ(env.app->runningScene(), scene) << name;
        EXPECT_FALSE(LightLoadingLayer::isShow()) << name << ": the cover is down";
        EXPECT_EQ(findIn<MedalSfxLayer>(scene), nullptr) << name << ": no effect of an exchange not read";
        EXPECT_EQ(CurrencyManager::sharedInstance()->getMedalQuantity(), medals) << name;
    };
    eachDamagedAnswer(
        "rareshop",
        [&](const std::vector<NetworkDialog::Request>&) {
            units->onPushedExchange(units->getExchangeButton(), engine::ControlEvent::TOUCH_UP_INSIDE);
            env.app->stepFrame();
            agreeDialog();
        },
        check, ownDialogs({"playerdata.playercurrencies"}, {"playerdata.playercards"}));
    // The item shop numbers its buttons upward from this base, so the base itself is the first
    // button. The search starts at the item shop to keep the unit shop's button out.
    engine::ControlButton* item = buttonTagged(items, MedalItemShopLayer::kButtonTagBase);
    ASSERT_NE(item, nullptr);
    eachDamagedAnswer(
        "rareshop",
        [&](const std::vector<NetworkDialog::Request>&) {
            items->onPushedBuyItem(item, engine::ControlEvent::TOUCH_UP_INSIDE);
            env.app->stepFrame();
            agreeDialog();
        },
        check, ownDialogs({"playerdata.playercurrencies"}, {"playerdata.playeritems"}));
    // The exchange still works: the server's answer takes the medals.
    items->onPushedBuyItem(item, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    agreeDialog();
    ASSERT_TRUE(settle());
    std::vector<DialogLayer*> done = openDialogs();
    // One dialog must be open, and its text is checked next: an error dialog would also be a
    // single one.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->getMessageLabel()->getString(), "交換しました");
    // Only asks that medals were taken, not how many, so the case does not depend on the item's
    // price.
    EXPECT_LT(CurrencyManager::sharedInstance()->getMedalQuantity(), medals);
}

// The present box's list as it opens, and its receipt of one present and of all.
TEST_F(ScreenAnswerTest, PresentListAndReceipt) {
    PresentboxLayer* box = nullptr;
    // The list is requested as the box opens, so each form needs a new scene. The pointer is
    // shared with the checks by reference, which therefore look at the newest box.
    auto openBox = [&] {
        PresentboxScene* scene = PresentboxScene::create();
        runScene(scene);
        box = scene->getLayer();
    };
    // Every quantity the box shows is one the store holds: none below 0.
    auto shownQuantities = [&](const std::string& name) {
        std::vector<std::string> texts;
        textsUnder(env.app->runningScene(), texts);
        // Looks for a minus sign in front and the counter at the end. The counter is 3 bytes in
        // UTF-8, so "-3個" has 5 bytes and is caught, while "3個" has 4 and is not. The length test
        // also keeps the subtraction from running below zero on short texts.
        for (const std::string& t : texts)
            EXPECT_FALSE(t.size() > 4 && t[0] == '-' && t.compare(t.size() - 3, 3, "個") == 0) << name << ": " << t;
    };
    eachDamagedAnswer(
        "present",
        [&](const std::vector<NetworkDialog::Request>&) { openBox(); },
        [&](const std::string& name) {
            shownQuantities(name);
            EXPECT_EQ(findIn<PresentboxLayer>(env.app->runningScene()), box) << name << ": the box stays";
            // The list is built only from an answer that was read, so a null list together with a
            // box still present is the state wanted after each form.
            EXPECT_EQ(box->getList(), nullptr) << name << ": no list of an answer not read";
        },
        ownDialogs({"data.playerpresents"}));

    // The list as the server holds it now, for the receipt.
    openBox();
    ASSERT_TRUE(settle());
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->getList(), nullptr);
    const std::size_t held = PresentManager::sharedInstance()->getPresentList().size();
    // Two presents are needed: the first is used for the damaged forms and the second for the
    // receipt that succeeds at the end.
    ASSERT_GE(held, 2u);
    auto stays = [&](const std::string& name) {
        EXPECT_EQ(PresentManager::sharedInstance()->getPresentList().size(), held) << name;
        EXPECT_EQ(findIn<PresentboxResultLayer>(env.app->runningScene()), nullptr) << name << ": no receipt";
        EXPECT_EQ(findIn<PresentboxLayer>(env.app->runningScene()), box) << name << ": the box stays";
        EXPECT_NE(box->getList(), nullptr) << name;
    };
    eachDamagedAnswer(
        "present/update",
        [&](const std::vector<NetworkDialog::Request>&) {
            // The cell and its button are fetched anew in each round, so no pointer into the table
            // is kept while answers are handled.
            engine::TableViewCell* cell = box->getList()->getTableView()->cellAtIndex(0);
            ASSERT_NE(cell, nullptr);
            auto* button = findIn<engine::ControlButton>(cell->getChildByTag(PresentboxScrollView::kCellTag));
            ASSERT_NE(button, nullptr);
            box->getList()->onPushedReceive(button, engine::ControlEvent::TOUCH_UP_INSIDE);
        },
        stays, ownDialogs({"playerdata", "balance"}, {"playerdata.playercards", "playerdata.playeritems"}));
    // The receipt of the server's answer shows (the first present the server gave out already).
    engine::TableViewCell* cell = box->getList()->getTableView()->cellAtIndex(1);
    // The client still lists the first present, since no damaged receipt was applied, although the
    // server has given it out. That is why the second cell, at index 1, is pressed.
    ASSERT_NE(cell, nullptr);
    box->getList()->onPushedReceive(findIn<engine::ControlButton>(cell->getChildByTag(PresentboxScrollView::kCellTag)),
                                    engine::ControlEvent::TOUCH_UP_INSIDE);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(openDialogs().empty());
    EXPECT_NE(findIn<PresentboxResultLayer>(env.app->runningScene()), nullptr);
}

// The friend menu as it opens: its friend list (a friend and a request to approve).
TEST_F(ScreenAnswerTest, FriendList) {
    robolane_server::Answer made = env.game->createAccount("friend-device", "friend-password");
    ASSERT_FALSE(made.isError());
    int64_t other = 0;
    robolane_server::Answer refused;
    // Fills in the id of the second account, under which the request below is sent. The refusal is
    // filled only when the login is turned down and is not looked at here.
    ASSERT_TRUE(env.game->authenticate("friend-device", "friend-password", true, other, refused));
    ASSERT_FALSE(env.game->handle("GET", "account/login", {{"load", "all"}}, robolane_server::Json(), other).isError());
    const std::string me = Player::sharedInstance()->getUserId();
    robolane_server::Json ask;
    // The raw string is cut around the player's id, giving one entry in "friends" with that id and
    // the request "ok".
    robolane_server::parseJson(R"({"friends":[{"player_id":")" + me + R"(","request":"ok"}]})", ask);
    // Sent as the other player and naming this one, so on this account's side it is a request
    // received, the status expected at the end.
    robolane_server::Answer asked = env.game->handle("PUT", "friend/update", {}, ask, other);
    ASSERT_FALSE(asked.isError()) << asked.body.serialize();
    FriendMenuScene* scene = nullptr;
    eachDamagedAnswer(
        "friend",
        [&](const std::vector<NetworkDialog::Request>&) {
            // The menu asks for its friends while opening, so each form is met by a new scene
            // instead of a button press.
            scene = FriendMenuScene::create();
            runScene(scene);
        },
        [&](const std::string& name) {
            EXPECT_EQ(env.app->runningScene(), scene) << name;
            // The network-failure dialog's button gives the menu back; a refusal goes on to the visitor log.
            for (const NetworkDialog::Request& d : dialogs) d.agree();
            env.app->stepFrame();
            // Checked only after the dialogs were agreed to and a frame has passed, since with a
            // network failure it is the dialog's button that gives the menu back.
            EXPECT_FALSE(LightLoadingLayer::isShow()) << name << ": the cover is down";
        },
        [&] {
            // The Showing is built in a lambda called on the spot, because one more field has to
            // be set on top of what ownDialogs() returns.
            hostile::Showing showing = ownDialogs({"playerdata.friends", "playerdata.friend_confirmations"}, {"othersdata.playeraccounts"});
            showing.quiet = {"200 with an error body"};
            return showing;
        }());
    // The server's answer fills the friend store: the request to approve.
    dialogs.clear();
    // The recorded dialogs were cleared just before, so the check for none below speaks of this
    // opening alone.
    scene = FriendMenuScene::create();
    runScene(scene);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(dialogs.empty());
    EXPECT_FALSE(LightLoadingLayer::isShow());
    const auto& held = FriendManager::sharedInstance()->getFriendList();
    // One entry, the request made above. It also shows that the damaged lists of the earlier
    // rounds left nothing in the store.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.begin()->second->getFriendStatus(), kFriendStatusRequestReceived);
}

// The coin shop: a pack bought in the test store, its receipt posted; the
// receipt of a refused answer stays queued, and nothing is credited.
TEST(ScreenAnswerCoinShop, PaymentOfAPack) {
    // Stands outside the fixture, as the store needs its own environment with a server over
    // loopback. So the switch wraps a curl back end here, and env.answered() does the waiting that
    // settle() does above.
    shoptest::ShopEnvironment env;
    env.startShopServer();
    auto answers = std::make_shared<hostile::AnswerSwitch>(engine::network::makeCurlBackend());
    engine::network::HttpClient::getInstance()->setBackend(answers);
    engine::Layer* stage = env.stage();
    PurchaseLayer* shop = PurchaseLayer::create();
    ASSERT_NE(shop, nullptr);
    stage->addChild(shop);
    env.app->stepFrame();
    // The shop's first request must be over before the loop starts, so that its answer is not
    // mixed up with that of the payment.
    ASSERT_TRUE(env.answered());  // the month's spending
    std::size_t bought = 0;
    hostile::eachDamagedAnswer(
        *answers, env.dialogs, [&] { return env.answered(); }, "payment",
        [&](const std::vector<NetworkDialog::Request>&) {
            shop->onPushedExchangeButton(gachatest::GachaEnvironment::buttonTagged(shop, 101),
                                         engine::ControlEvent::TOUCH_UP_INSIDE);
            ASSERT_TRUE(env.agreeDialog());
            // Counted only once the question was agreed to: a failed assertion above leaves the
            // callback first, and the count stays that of purchases really made.
            ++bought;
        },
        [&](const std::string& name) {
            EXPECT_EQ(findIn<PurchaseLayer>(stage), shop) << name;
            EXPECT_EQ(shop->getSpent(), 0) << name;
            // Each round buys one more pack and none is credited, so the queue grows with the
            // rounds: after the third form it must hold 3 receipts. A receipt dropped after a
            // refused answer would make it fall short.
            EXPECT_EQ(PurchaseService::queuedReceipts().size(), bought) << name << ": every receipt stays queued";
        });
}

}  // namespace
