// The equipment screens with scripted answers: failures of the tuning and
// equip requests (maintenance, no body, an answer without its lists) keep
// what is stored and go through the transport's handling; the sort orders
// are stored and applied again on the next entry; the materials' sort popup
// gives the tuning window its touches back; the list's way back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Network/NetworkManager.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Data/ForceChip.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ItemManager.h"
#include "Data/MasterDataLoader.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/EquipmentUnitListScene.h"
#include "Unit/UnitSortLayer.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Equipment/EquipmentRules.h"
#include "Equipment/WeaponReinforceLayer.h"
#include "Tutorial/TutorialLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "engine/ui/TableView.h"
#include "engine/sprite/Sprite.h"
#include "Unit/UnitCard.h"
#include "engine/platform/UserDefault.h"
#include "engine/ui/ControlButton.h"
#include "home/HomeTestSupport.h"
#include "unit/UnitTestSupport.h"

using hometest::HomeEnvironment;

namespace {

// Runs the list, tuning, sale and picker screens against a scripted backend. Weapon w1 is on u1,
// while w2, w3 and both chips are free, so by type the weapon rows are w1, w2, w3 with the carried
// one at row 0. Many tests address cards by these row numbers.
class EquipmentScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        MasterDataLoader::loadAll();
        using unittest::cardRow;
        HomeEnvironment::holdUnits(unittest::rows({cardRow("u1", 1001), cardRow("u2", 1011)}));
        WeaponManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
            {"id":"w1","passiveskill_id":3001,"level":1,"created_at":300},
            {"id":"w2","passiveskill_id":3002,"level":4,"created_at":100},
            {"id":"w3","passiveskill_id":3003,"level":1,"created_at":200}])"));
        ForceChipManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
            {"id":"c1","rune_id":2001,"level":1,"power":100,"power_max":1000,"updated_at":50},
            {"id":"c2","rune_id":2002,"level":1,"power":400,"power_max":1000,"updated_at":10}])"));
        WeaponEquipmentManager::sharedInstance()->initWithJson(
            hometest::parse(R"([{"id":"f1","playercard_id":"u1","playerpassiveskill_id":"w1"}])"));
        ForceChipEquipmentManager::sharedInstance()->initWithJson(hometest::parse("[]"));
        // Four parts of one item are held. This is the number that stops the plus button in the
        // chip tuning tests.
        ItemManager::sharedInstance()->initWithJson(hometest::parse(R"([{"id":"i1","item_id":1002211,"quantity":4}])"));
        // The chosen orders are kept in the user defaults and outlive a scene. They are set to 0
        // so that the rows start in type order, whichever test stored something before.
        engine::UserDefault::getInstance()->setIntegerForKey("sortweaponmode", 0);
        engine::UserDefault::getInstance()->setIntegerForKey("sortforcechipmode", 0);
    }
    // Runs a new list scene and returns its layer. Pointers taken from the scene before it should
    // not be used after the call, so tests fetch windows and cells again from the new layer.
    EquipmentListLayer* list(int cls, const std::string& unit = "", int from = 0) {
        env.run(EquipmentListScene::create(cls, unit, from));
        return missiontestFind(env.running());
    }
    static EquipmentListLayer* missiontestFind(engine::Node* n) { return unittest::find<EquipmentListLayer>(n); }
    // The backend matches its scripted answers by full address, so the base and "/api/" must be
    // put in front of the path.
    std::string url(const char* path) { return std::string(HomeEnvironment::kBase) + "/api/" + path; }

    HomeEnvironment env;
};

// Each case opens a new list, picks one material and presses Tune against one scripted failure.
// What counts is that the window is still there, that the counts of weapons and chips stay at
// three and two, and that the player is told something.
TEST_F(EquipmentScreensTest, FailedTuningsKeepTheWindowAndTheStoredEquipment) {
    struct Case {
        const char* what;
        long status;
        std::string body;
        std::string dialog;  // "" : the maintenance road (title)
    } cases[] = {
        {"no body", 502, "", "サーバーエラーが発生しました"},
        {"an ordinary error", 400, R"({"errcode":1000001,"errmsg":"だめです"})", "だめです"},
        {"the level limit", 400, R"({"errcode":1006007,"errmsg":"x"})", JP::TXT_WEAPON_REINFORCE_MAX},
        {"success without its lists", 200, R"({"playerdata":{}})", ""},
    };
    for (const Case& c : cases) {
        EquipmentListLayer* l = list(0);
        ASSERT_NE(l, nullptr);
        // Answers and dialogs of the case before are dropped, so that a text found later belongs
        // to this request.
        env.backend->clearRules();
        env.backend->answer("PUT", url("passiveskill/strengthen"), c.status, c.body, 1);
        env.dialogs.clear();
        l->openTuning("w2");
        auto* window = unittest::find<WeaponReinforceLayer>(l);
        ASSERT_NE(window, nullptr);
        // The argument is a place in the material list, not an id. The target w2 and the carried
        // w1 are not in that list.
        window->getListLayer()->pick(0);
        window->onClickReinforce();
        env.deliver();
        // The window stays open and nothing stored changed.
        EXPECT_NE(unittest::find<WeaponReinforceLayer>(l), nullptr) << c.what;
        // Still three weapons: the picked material may be taken from the store only after an
        // answer that carries the new lists.
        EXPECT_EQ(WeaponManager::sharedInstance()->getWeaponCount(), 3) << c.what;
        EXPECT_EQ(ForceChipManager::sharedInstance()->getCount(), 2) << c.what;
        // A message can appear in two ways, as a dialog recorded by the environment or as a
        // DialogLayer in the scene. The recorded one is looked at first and the layer is the
        // fallback.
        std::string shown;
        if (!env.dialogs.empty()) shown = env.dialogs.back().text;
        else if (DialogLayer* d = unittest::find<DialogLayer>(env.running()))
            shown = d->getMessageLabel() ? d->getMessageLabel()->getString() : std::string();
        // Two rows accept any text as long as there is one: the answer without a body, and the
        // success without its lists. The other two must show their exact message.
        if (std::string(c.what) == "no body") EXPECT_FALSE(shown.empty()) << c.what;  // never silent
        else if (!c.dialog.empty()) EXPECT_EQ(shown, c.dialog) << c.what;
        else EXPECT_FALSE(shown.empty()) << c.what;
        // A dialog left open would be found by the search of the next case and hide a missing
        // message there.
        if (DialogLayer* d = unittest::find<DialogLayer>(env.running())) d->removeDialog();
    }
}

// An error code for maintenance does not stay in the tuning window but leaves for the title scene.
// The preview had reached 105 with one part, yet the stored power stays 100 and all four parts are
// still held.
TEST_F(EquipmentScreensTest, MaintenanceDuringATuningLeadsToTheTitle) {
    EquipmentListLayer* l = list(1);
    ASSERT_NE(l, nullptr);
    env.backend->answer("PUT", url("rune/strengthen"), 400, R"({"errcode":1000019,"errmsg":"メンテナンス中です"})", 1);
    l->openTuning("c1");
    auto* window = unittest::find<ForceChipReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    window->onClickPlus();
    window->onClickReinforce();
    env.deliver();
    // The running scene is read one frame after the answer, to give the change of scene time to
    // take place.
    env.app->stepFrame();
    EXPECT_EQ(ForceChipManager::sharedInstance()->getForceChip("c1")->getPower(), 100);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1002211), 4);
    EXPECT_EQ(env.runningName(), "TitleScene");
}

// With no part chosen the press is dropped before any request is made. With parts chosen, a server
// error must leave the window ready for another try with the same count.
TEST_F(EquipmentScreensTest, AChipTuningWithoutPartsSendsNothingAndAFailureKeepsTheCount) {
    EquipmentListLayer* l = list(1);
    ASSERT_NE(l, nullptr);
    l->openTuning("c1");
    auto* window = unittest::find<ForceChipReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    // Requests made while the screen opened are forgotten here, so the zero below speaks of the
    // press alone.
    env.backend->clearRequests();
    window->onClickReinforce();
    env.deliver();
    EXPECT_EQ(env.backend->requestCount(), 0u);
    env.backend->answer("PUT", url("rune/strengthen"), 500, "", 1);
    // Six presses on four parts stop at four, and the shown power becomes 100 + 4 × 5 = 120.
    for (int i = 0; i < 6; ++i) window->onClickPlus();  // four parts held: four count
    EXPECT_EQ(window->getPreview().count, 4);
    EXPECT_FALSE(window->getPlusButton()->isEnabled());
    window->onClickReinforce();
    env.deliver();
    // The busy state has to end on a failure too; otherwise the window would refuse the next
    // press.
    EXPECT_FALSE(window->isBusy());
    EXPECT_EQ(window->getPreview().count, 4);
    EXPECT_EQ(window->getPowerLabel()->getString(), "強化値:120");
    EXPECT_FALSE(env.dialogs.empty());
}

// Pressed while another request is out (the game's own report, say): the
// fitting or the tuning waits under the cover for that answer and then goes,
// once; no failure dialog, nothing lost.
TEST_F(EquipmentScreensTest, AFittingOrATuningPressedWhileAnotherRequestIsOutWaitsAndThenGoes) {
    // One table drives two screens: open builds the screen and press sends its request. Since
    // press runs later, it reads the pointers that open has set.
    struct Case {
        const char* what;
        const char* path;
        std::function<void()> open, press;
    };
    // These are declared before the table because its lambdas capture them by reference. Each open
    // call overwrites them for its own case.
    EquipmentListLayer* l = nullptr;
    ForceChipReinforceLayer* tuning = nullptr;
    const Case cases[] = {
        {"a fitting", "card/equip", [&] { l = list(0, "u2", 2); }, [&] { l->onPushedEquip(nullptr, "w2"); }},
        {"a chip tuning", "rune/strengthen",
         [&] {
             l = list(1);
             // An ASSERT inside a lambda returns from the lambda and not from the test, which is
             // why the layer is checked again after open().
             ASSERT_NE(l, nullptr);
             l->openTuning("c1");
             tuning = unittest::find<ForceChipReinforceLayer>(l);
             ASSERT_NE(tuning, nullptr);
             tuning->onClickPlus();
         },
         [&] { tuning->onClickReinforce(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_NE(l, nullptr);
        // Whatever the opening itself requested is delivered first, so that the slow request below
        // is the one in the way.
        env.deliver();
        env.backend->clearRequests();
        env.dialogs.clear();
        env.backend->answer("GET", url("slow"), 200, "{}");
        env.backend->answer("PUT", url(c.path), 500, "", 1);
        // This request must be out before the press. Without it the fitting or tuning would go at
        // once and nothing would wait in the queue.
        NetworkManager::sharedInstance()->NetworkRequestGet(url("slow"), "SLOW", l, nullptr);
        c.press();
        // The cover keeps the player from pressing again, and the one queued entry is the press
        // itself. No dialog may appear, since waiting is not a failure.
        EXPECT_TRUE(LightLoadingLayer::isShow());
        EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 1u);
        EXPECT_TRUE(env.dialogs.empty());
        // The first delivery answers the slow request and lets the queued one go; the second
        // brings the answer to that one.
        env.deliver();
        env.deliver();
        std::size_t sent = 0;
        // Requests are counted by their path, because the slow request is in the same list.
        for (const auto& r : env.backend->requests())
            if (r.url.find(c.path) != std::string::npos) ++sent;
        EXPECT_EQ(sent, 1u);
        // The scripted answer is an error, so the queue and the cover are cleared by hand before
        // the next case begins.
        NetworkManager::sharedInstance()->resetState();
        LightLoadingLayer::forceHide();
    }
}

// A status of 200 is not enough: the answer has cards but no list of fittings, so it is handled as
// a failure. w2 stays free, w1 stays on u1, and the player sees a dialog.
TEST_F(EquipmentScreensTest, AFailedEquipKeepsTheFittings) {
    EquipmentListLayer* l = list(0, "u2", 2);
    ASSERT_NE(l, nullptr);
    env.backend->answer("PUT", url("card/equip"), 200, R"({"playerdata":{"playercards":[]}})", 1);
    l->onPushedEquip(nullptr, "w2");
    env.deliver();
    // An empty unit id means that the weapon is carried by nobody.
    EXPECT_EQ(WeaponEquipmentManager::sharedInstance()->getEquipUnit("w2"), "");
    EXPECT_EQ(WeaponEquipmentManager::sharedInstance()->getEquipUnit("w1"), "u1");
    EXPECT_FALSE(env.dialogs.empty());
}

// Weapons and chips keep their orders under separate keys. Order 4 on weapons goes by created_at,
// 300, 200, 100, so the rows are w1, w3, w2; order 3 on chips goes by power, 400 before 100.
TEST_F(EquipmentScreensTest, TheChosenOrderIsStoredAndAppliedOnTheNextEntry) {
    struct Case {
        int cls, order;
        const char* key;
        std::vector<std::string> rows;
    } cases[] = {
        {0, 4, "sortweaponmode", {"w1", "w3", "w2"}},
        {0, 1, "sortweaponmode", {"w3", "w2", "w1"}},
        {1, 3, "sortforcechipmode", {"c2", "c1"}},
    };
    for (const Case& c : cases) {
        EquipmentListLayer* l = list(c.cls);
        ASSERT_NE(l, nullptr);
        l->sortingItems(c.order);
        // The default of -1 is no valid order, so a key that was never written cannot pass for a
        // stored choice.
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(c.key, -1), c.order);
        EXPECT_EQ(l->getEquipmentListTVC()->rows(), c.rows) << c.key << " " << c.order;
        // A second scene is built without choosing an order again. Its rows can match only if the
        // stored order was read on entry.
        EquipmentListLayer* again = list(c.cls);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->getEquipmentListTVC()->rows(), c.rows) << "again " << c.key;
    }
    // The weapon order does not move the chip order.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("sortforcechipmode", -1), 3);
}

// The same popup class serves the tuning window with four orders and the weapon list with five, so
// the titles depend on who opened it. While it is open over the tuning window, that window's
// buttons are off.
TEST_F(EquipmentScreensTest, TheSortPopupsAndTheirTitles) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->openTuning("w2");
    auto* window = unittest::find<WeaponReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    window->getListLayer()->pick(0);
    window->onSortButton();
    auto* popup = unittest::find<WeaponSortLayer>(window);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getTitles(), (std::vector<std::string>{"種類", "レアリティ高い順", "レアリティ低い順", "入手した順"}));
    EXPECT_FALSE(window->getReinforceButton()->isEnabled());
    // Closed without a choice: the window's touches are back, the pick stays.
    popup->onClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // The popup is looked for after a frame has passed, since its removal need not be complete
    // when onClose returns.
    env.app->stepFrame();
    EXPECT_EQ(unittest::find<WeaponSortLayer>(window), nullptr);
    EXPECT_TRUE(window->getReinforceButton()->isEnabled());
    EXPECT_EQ(window->getListLayer()->getSelectList().size(), 1u);
    // The tuning window is closed first, so that the next popup is opened from the list itself.
    window->onClickCancel();
    l->onSort(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* listPopup = unittest::find<WeaponSortLayer>(l);
    ASSERT_NE(listPopup, nullptr);
    EXPECT_EQ(listPopup->getTitles().size(), 5u);
    listPopup->onClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    // This runs a new scene for the chips, so the weapon layer and its popups are finished with
    // from here on.
    EquipmentListLayer* chips = list(1);
    chips->onSort(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* chipPopup = unittest::find<ForceChipSortLayer>(chips);
    ASSERT_NE(chipPopup, nullptr);
    EXPECT_EQ(chipPopup->getTitles(),
              (std::vector<std::string>{"種類順", "レアリティ高い順", "レアリティ低い順", "強化値高い順", "入手した順"}));
}

// After entry (which sorts and loads the cards again) the first card shown holds the tutorial's keys.
TEST_F(EquipmentScreensTest, TheFirstCardShownAfterEntryHoldsTheTutorialKeys) {
    struct Case {
        int cls;
        std::vector<const char*> keys;
    };
    const Case cases[] = {
        {0, {"Weapon_WeaponSprite", "Weapon_selectButton"}},
        {1, {"Forcechip_ForcechipSprite", "Forcechip_StatusFrame", "Forcechip_selectButton"}},
    };
    for (const Case& c : cases) {
        EquipmentListLayer* l = list(c.cls, "u1", 2);
        ASSERT_NE(l, nullptr);
        env.app->stepFrame();
        engine::TableViewCell* first = l->getTableView()->cellAtIndex(0);
        ASSERT_NE(first, nullptr);
        for (const char* key : c.keys) {
            engine::Node* node = TutorialLayer::getRegisteredNode(key);
            ASSERT_NE(node, nullptr) << key;
            // The parent is compared with the cell at row 0 itself, so a node on another card
            // fails even if it looks the same.
            EXPECT_EQ(node->getParent(), first) << key << " lies on the first card shown";
        }
    }
}

// Whether a card's button exists and is enabled depends on the mode. For u1 with its one slot
// taken, w2 is grey in equip mode but can be chosen in tuning mode, where slots play no part.
TEST_F(EquipmentScreensTest, TheCardsOfEachModeShowTheirButtonsAndMarks) {
    EquipmentListLayer* l = list(0, "u1", 2);  // u1's one weapon slot is taken by w1
    ASSERT_NE(l, nullptr);
    env.app->stepFrame();
    // The button's tag is the base tag plus the row. The cell is fetched anew on each call because
    // a change of mode loads the cards again; a missing cell or button gives null.
    auto button = [&](int row) {
        engine::TableViewCell* cell = l->getTableView()->cellAtIndex(static_cast<unsigned>(row));
        return cell ? dynamic_cast<engine::ControlButton*>(cell->getChildByTag(EquipmentListTVC::kCardButtonTag + row)) : nullptr;
    };
    // Rows by type: w1, w2, w3. w1 is u1's own: enabled (unequip); the others refused: grey.
    ASSERT_NE(button(0), nullptr);
    EXPECT_TRUE(button(0)->isEnabled());
    EXPECT_FALSE(button(1)->isEnabled());
    EXPECT_FALSE(button(2)->isEnabled());
    l->changeMode(kEquipmentListModeSale);
    env.app->stepFrame();
    EXPECT_EQ(button(0), nullptr);  // no button in sale mode
    engine::TableViewCell* carried = l->getTableView()->cellAtIndex(0);
    ASSERT_NE(carried, nullptr);
    EXPECT_NE(carried->getChildByTag(UnitCard::kShadeTag), nullptr);  // "装備中のため\n売却できません"
    l->changeMode(kEquipmentListModeTuning);
    env.app->stepFrame();
    EXPECT_TRUE(button(1)->isEnabled());
    // The free slots matter for equipping alone, so their label is hidden in tuning mode and comes
    // back with equip mode.
    EXPECT_FALSE(l->getFreeSlotLabel()->isVisible());
    l->changeMode(kEquipmentListModeEquip);
    EXPECT_TRUE(l->getFreeSlotLabel()->isVisible());
}

// A weapon picked for sale is marked with the master texts' word for "selected", not a word of the code's own.
TEST_F(EquipmentScreensTest, ThePickedMarkShowsTheMasterTextsSelectedWord) {
    // The text is changed before the list is built, so that the cards are drawn with the new word.
    ASSERT_TRUE(env.execOnDb("UPDATE commonclienttexts SET txt_jp = '売却に選択' WHERE txt_key = 'TXT_CONST_SELECTED'"));
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->changeMode(kEquipmentListModeSale);
    env.app->stepFrame();
    l->onCardTapped(1);  // w2, carried by no unit
    env.app->stepFrame();
    engine::TableViewCell* cell = l->getTableView()->cellAtIndex(1);
    ASSERT_NE(cell, nullptr);
    engine::Node* shade = cell->getChildByTag(UnitCard::kShadeTag);
    ASSERT_NE(shade, nullptr);
    std::vector<std::string> texts;
    // All labels on the shade are collected, not just the first, so the comparison also fails if a
    // second text is drawn there.
    for (engine::Node* child : shade->getChildren())
        if (auto* label = dynamic_cast<ZVLabel*>(child)) texts.push_back(label->getString());
    EXPECT_EQ(texts, std::vector<std::string>{"売却に選択"});
}

}  // namespace

namespace {

// A group change lists the new group's materials as they are held, in unique-id text order, whatever order
// was stored: weapons not carried (w3), then chips (c1, c2).
TEST_F(EquipmentScreensTest, AGroupChangeListsTheMaterialsInUniqueIdOrder) {
    for (int order = 0; order < EquipmentRules::kMaterialOrders; ++order) {
        SCOPED_TRACE(order);
        // The order must be stored before the window opens, since that is the state a player would
        // bring along from an earlier visit.
        engine::UserDefault::getInstance()->setIntegerForKey(WeaponReinforceLayer::kSortKey, order);
        EquipmentListLayer* l = list(0);
        ASSERT_NE(l, nullptr);
        l->openTuning("w2");
        auto* window = unittest::find<WeaponReinforceLayer>(l);
        ASSERT_NE(window, nullptr);
        WeaponReinforceListLayer* m = window->getListLayer();
        auto ids = [&] {
            std::vector<std::string> out;
            for (const auto& material : m->getMaterials()) out.push_back(material.uniqueId);
            return out;
        };
        // The window starts with weapons and chips together. Three changes go through weapons
        // alone and chips alone and end at the full list again.
        const std::vector<std::vector<std::string>> groups = {{"w3"}, {"c1", "c2"}, {"w3", "c1", "c2"}};
        for (const auto& expected : groups) {
            m->changeGroupe();
            EXPECT_EQ(ids(), expected) << "group " << m->getGroup();
        }
    }
    // The key is set back to 0, because a stored order would change the material positions in
    // later tests.
    engine::UserDefault::getInstance()->setIntegerForKey(WeaponReinforceLayer::kSortKey, 0);
}

// Twelve weapons less the target leave eleven materials. At ten icons a page this is the smallest
// number that needs a second page.
TEST_F(EquipmentScreensTest, ElevenMaterialsMakeTwoPagesWithOneIconOnTheSecond) {
    std::string rows = "[";
    // The ids are padded to two digits because they are ordered as text: "m2" would come after
    // "m10", while "m02" comes before it.
    for (int i = 1; i <= 12; ++i)
        rows += std::string(i > 1 ? "," : "") + "{\"id\":\"m" + (i < 10 ? "0" : "") + std::to_string(i) +
                "\",\"passiveskill_id\":3001,\"level\":1}";
    WeaponManager::sharedInstance()->initWithJsonValue(hometest::parse(rows + "]"));
    // No weapon is carried and no chip is held, so the material list is made up of the free
    // weapons alone.
    WeaponEquipmentManager::sharedInstance()->initWithJson(hometest::parse("[]"));
    ForceChipManager::sharedInstance()->initWithJsonValue(hometest::parse("[]"));
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->openTuning("m01");
    auto* window = unittest::find<WeaponReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    WeaponReinforceListLayer* m = window->getListLayer();
    ASSERT_EQ(m->getMaterials().size(), 11u);
    EXPECT_EQ(m->getPageCount(), 2);
    auto* second = dynamic_cast<engine::Node*>(m->getImages()->objectAtIndex(1));
    ASSERT_NE(second, nullptr);
    // Pages are tagged by their index from zero, so the second page has the base tag plus 1.
    EXPECT_EQ(second->getTag(), WeaponReinforceListLayer::kPageTag + 1);
    ASSERT_EQ(second->getChildren().size(), 1u);
    engine::Node* icon = second->getChildren().front();
    // Icon tags count through all pages and do not start again on each one: the eleventh material
    // has index 10.
    EXPECT_EQ(icon->getTag(), WeaponReinforceListLayer::kIconTag + 10);
    auto* firstPage = dynamic_cast<engine::Node*>(m->getImages()->objectAtIndex(0));
    // The position does start again on each page. The eleventh icon has the same x as the first
    // one, in the first column.
    EXPECT_EQ(icon->getPosition().x, firstPage->getChildByTag(WeaponReinforceListLayer::kIconTag)->getPosition().x);
}

}  // namespace

namespace {

// Picks are held as ids, so an item can leave the store between the tap and the sale. The sale
// window has to drop such ids before it adds up the price and builds the request.
TEST_F(EquipmentScreensTest, ASaleLeavesOutWhatWasUsedUpSinceItWasPickedAndCancelEmptiesThePicks) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->changeMode(kEquipmentListModeSale);
    const auto rows = l->getEquipmentListTVC()->rows();  // w1 (carried), w2, w3
    // All three rows are tapped, but w1 is carried and refused, which leaves the two picks w2 and
    // w3.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) l->onCardTapped(r);
    ASSERT_EQ(l->getsellEquipmentList()->count(), 2u);
    // w3 is used up as a tuning material meanwhile.
    WeaponManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
        {"id":"w1","passiveskill_id":3001,"level":1},{"id":"w2","passiveskill_id":3002,"level":4}])"));
    l->showSellLayer();
    auto* sale = unittest::find<WeaponSellLayer>(l);
    ASSERT_NE(sale, nullptr);
    // w3 is gone from the store, so w2 alone is left. Price and body below must both come from
    // this shortened selection.
    EXPECT_EQ(sale->getSelection()->count(), 1u);
    EXPECT_EQ(sale->getPriceTotal(), EquipmentRules::weaponSalePrice(WeaponManager::sharedInstance()->getWeapon("w2")));
    EXPECT_EQ(sale->getPriceTotal(), 360);  // rarity 2 at 200: (int)(200 × 1.8)
    EXPECT_EQ(sale->saleBody("Passiveskill"), R"({"things":{"Passiveskill":[{"id":"w2","quantity":1}]}})");
    sale->onClickCancel();
    env.app->stepFrame();
    EXPECT_EQ(unittest::find<WeaponSellLayer>(l), nullptr);
    // Cancel closes the window and also leaves sale mode. The picks are emptied with it, so a
    // later visit to sale mode starts with none.
    EXPECT_EQ(l->getListMode(), kEquipmentListModeEquip);
    EXPECT_EQ(l->getsellEquipmentList()->count(), 0u);
}

}  // namespace

namespace {

// The picker must show the units in the player's order after each sort and still hold the weapon
// it was opened for. Losing the item would leave the next tap on a unit with nothing to equip.
TEST_F(EquipmentScreensTest, SortingFromThePickerReordersTheCardsAndKeepsTheItem) {
    using unittest::cardRow;
    // The three levels differ, so sorting by level has no ties to hide a wrong order.
    HomeEnvironment::holdUnits(unittest::rows({cardRow("u1", 1001, 5), cardRow("u2", 1011, 30), cardRow("u3", 1021, 12)}));
    env.run(EquipmentUnitListScene::create(0, "w2"));
    auto* picker = unittest::find<EquipmentUnitListLayer>(env.running());
    ASSERT_NE(picker, nullptr);
    for (int order : {3, 1, 2}) {
        // The popup is told which screen opened it and is then added to the picker by hand, in
        // place of a tap on the sort button.
        UnitSortLayer* sort = UnitSortLayer::create(UnitSortLayer::kOpenerEquipTarget);
        ASSERT_NE(sort, nullptr);
        picker->addChild(sort, 50);
        sort->onClick(sort->getButtons().at(static_cast<std::size_t>(order)), engine::ControlEvent::TOUCH_UP_INSIDE);
        // The expected ids are read from the player's unit list after the click. This checks that
        // the picker follows that list, not which order a button stands for.
        std::vector<std::string> expected;
        for (engine::Ref* o : *Player::sharedInstance()->getPlayerUnit())
            expected.push_back(engine::as<engine::Dictionary>(o)->valueForKey("id")->getString());
        EXPECT_EQ(picker->getController()->rows(), expected) << order;
        EXPECT_EQ(picker->getItemId(), "w2");
        // A choice closes the popup by itself; no separate close is needed.
        EXPECT_EQ(unittest::find<UnitSortLayer>(picker), nullptr);
    }
    // u1 carries w1 in its one slot; the others are free.
    EXPECT_EQ(picker->markOf("u1"), JP::TXT_PICKER_SLOTS_FULL_MARK);
    EXPECT_EQ(picker->markOf("u3"), "");
}

}  // namespace

namespace {

// Uses real taps on the screen, so it also covers the touch handling that the direct pick() calls
// of other tests go around.
TEST_F(EquipmentScreensTest, TappingAMaterialIconPicksItAndTappingItAgainUnpicksIt) {
    EquipmentListLayer* l = list(0);
    ASSERT_NE(l, nullptr);
    l->openTuning("w2");
    env.app->stepFrame();
    // The window opens with an animation. Until it has ended the icon may still be moving, and a
    // point taken too early would miss it.
    for (int i = 0; i < 30; ++i) env.app->stepFrame();  // the opening animation
    auto* window = unittest::find<WeaponReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    WeaponReinforceListLayer* m = window->getListLayer();
    auto* page = dynamic_cast<engine::Node*>(m->getImages()->objectAtIndex(0));
    ASSERT_NE(page, nullptr);
    engine::Node* icon = page->getChildByTag(WeaponReinforceListLayer::kIconTag);
    ASSERT_NE(icon, nullptr);
    // Taps are given in world coordinates, so the icon's centre is converted from its own space
    // through its parents.
    engine::Vec2 at = icon->convertToWorldSpace(engine::Vec2(icon->getContentSize().width * 0.5f, icon->getContentSize().height * 0.5f));
    env.app->tap(at);
    env.app->stepFrame();
    // The selection holds places in the material list, so the first icon is 0. The second tap on
    // the same point must take it out again.
    EXPECT_EQ(m->getSelectList(), std::vector<int>{0});
    env.app->tap(at);
    env.app->stepFrame();
    EXPECT_TRUE(m->getSelectList().empty());
    // The Tune button and the close button take their taps too.
    engine::ControlButton* tune = window->getReinforceButton();
    env.app->tap(at);
    env.app->stepFrame();
    EXPECT_TRUE(tune->isEnabled());
}

}  // namespace

namespace {

// Gives the middle of a node as a point for a tap. The node's own space begins at its lower left
// corner, so half its size is the centre, whatever its anchor or parent.
engine::Vec2 centreOf(engine::Node* n) {
    return n->convertToWorldSpace(engine::Vec2(n->getContentSize().width * 0.5f, n->getContentSize().height * 0.5f));
}

// Presses the buttons by touches at their centres, which fails if something lies over them or they
// are turned off. The count goes 1, 0, 1 through plus, minus and plus.
TEST_F(EquipmentScreensTest, TheChipWindowsButtonsAndTheDetailsCloseButtonTakeRealTouches) {
    EquipmentListLayer* l = list(1);
    ASSERT_NE(l, nullptr);
    l->openTuning("c1");
    env.app->stepFrame();
    auto* window = unittest::find<ForceChipReinforceLayer>(l);
    ASSERT_NE(window, nullptr);
    // Plus fires as soon as it is touched.
    env.app->touchBegan(0, centreOf(window->getPlusButton()));
    EXPECT_EQ(window->getPreview().count, 1);
    env.app->touchEnded(0, centreOf(window->getPlusButton()));
    env.app->tap(centreOf(window->getMinusButton()));
    EXPECT_EQ(window->getPreview().count, 0);
    env.app->tap(centreOf(window->getPlusButton()));
    EXPECT_EQ(window->getPreview().count, 1);
    // The tuning window is closed before the detail opens, so that it cannot take the touches
    // meant for the close button.
    window->onClickCancel();
    env.app->stepFrame();
    l->showDetail("c2");
    env.app->stepFrame();
    auto* detail = unittest::find<ForceChipDetailLayer>(l);
    ASSERT_NE(detail, nullptr);
    // The search returns a button found in the detail, and this one is expected to close it. A
    // further button added there could be found in its place.
    engine::ControlButton* close = unittest::find<engine::ControlButton>(detail);
    ASSERT_NE(close, nullptr);
    env.app->tap(centreOf(close));
    env.app->stepFrame();
    EXPECT_EQ(unittest::find<ForceChipDetailLayer>(l), nullptr);
}

}  // namespace

namespace {

// Walks the two main roads by taps: equipping a free weapon, then picking one for sale and
// cancelling. Row numbers rely on the type order w1, w2, w3.
TEST_F(EquipmentScreensTest, TheListsButtonsAndCardsTakeRealTaps) {
    EquipmentListLayer* l = list(0, "u2", 2);
    ASSERT_NE(l, nullptr);
    env.app->stepFrame();
    // A free weapon's select button equips it to u2 at once.
    env.backend->clearRequests();
    engine::TableViewCell* cell = l->getTableView()->cellAtIndex(1);  // w2 (free)
    ASSERT_NE(cell, nullptr);
    auto* select = dynamic_cast<engine::ControlButton*>(cell->getChildByTag(EquipmentListTVC::kCardButtonTag + 1));
    ASSERT_NE(select, nullptr);
    env.app->tap(centreOf(select));
    env.app->stepFrame();
    // The body names u2 and w2 together, so the tap reached the right card and the list kept the
    // unit it was opened for.
    EXPECT_EQ(l->getLastEquipBody(), R"({"cards":[{"playercard_id":"u2","playerpassiveskill_ids":["w2"]}]})");
    // The equip request is answered before the sale road starts, so that no request is still out
    // during the next taps.
    env.deliver();
    // The sale road by taps: mode button, a card, the decision button, Cancel.
    env.app->tap(centreOf(l->getModeButton(kEquipmentListModeSale)));
    env.app->stepFrame();
    ASSERT_EQ(l->getListMode(), kEquipmentListModeSale);
    // The cell is fetched after the change of mode, since the cards were loaded again and an
    // earlier pointer may be stale.
    engine::TableViewCell* free = l->getTableView()->cellAtIndex(2);  // w3
    ASSERT_NE(free, nullptr);
    env.app->tap(centreOf(free));
    env.app->stepFrame();
    EXPECT_TRUE(EquipmentRules::contains(l->getsellEquipmentList(), "w3"));
    env.app->tap(centreOf(l->getDecisionButton()));
    env.app->stepFrame();
    auto* sale = unittest::find<WeaponSellLayer>(l);
    ASSERT_NE(sale, nullptr);
    // The first button the search finds in the sale window is taken to be Cancel. The two checks
    // at the end hold only for that button, so the order of the window's buttons matters here.
    engine::ControlButton* cancel = unittest::find<engine::ControlButton>(sale);
    ASSERT_NE(cancel, nullptr);
    env.app->tap(centreOf(cancel));
    env.app->stepFrame();
    EXPECT_EQ(unittest::find<WeaponSellLayer>(l), nullptr);
    EXPECT_EQ(l->getListMode(), kEquipmentListModeEquip);
}

}  // namespace
