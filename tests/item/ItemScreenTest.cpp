// The item list, the item sale and the rank-up chooser, on the headless
// application: the rows and their buttons from held stacks, and the sale and
// the rank-up applied from the local game server's real answers.
#include <gtest/gtest.h>

#include <map>

#include "Data/CurrencyManager.h"
#include "Data/ItemManager.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Item/ItemListScene.h"
#include "Item/ItemSellLayer.h"
#include "Item/ItemTexts.h"
#include "Item/ItemUnitListScene.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitIncVigSfxLayer.h"
#include "unit_detail/GrowthTestSupport.h"
#include "engine/ui/TableView.h"

namespace {

using growthtest::GrowthEnvironment;
using hometest::findIn;

// A button of the given tag anywhere under a node.
engine::ControlButton* buttonTagged(engine::Node* node, int tag) {
    // A null node gives null, so the search can be used on a cell that was not found. It goes
    // depth first and tests the node itself before its children; the first match wins.
    if (!node) return nullptr;
    if (auto* b = dynamic_cast<engine::ControlButton*>(node))
        if (b->getTag() == tag) return b;
    for (engine::Node* child : node->getChildren())
        if (engine::ControlButton* found = buttonTagged(child, tag)) return found;
    return nullptr;
}

// googletest builds a new fixture, and with it a new env, for each test. Holdings or the server
// login are set up first, then a screen is opened and its handlers are called directly.
class ItemScreenTest : public ::testing::Test {
protected:
    // The stacks must be in place before this call, as the rows are made from them. One frame is
    // stepped before the search so that the scene is running; null means the layer was not found.
    ItemListLayer* openList() {
        env.run(ItemListScene::create());
        env.app->stepFrame();
        return findIn<ItemListLayer>(env.running());
    }
    // Presses a row's button by its tag (the row may lie outside the visible part of the table).
    static engine::Node* sender(int tag) {
        engine::Node* n = engine::Node::create();
        n->setTag(tag);
        return n;
    }
    // Row numbers hold only until the list changes: a sold-out stack takes its row away, so
    // callers look the row up again by item id. -1 means the item is not listed.
    int rowOf(ItemListLayer* list, int itemId) {
        ItemListTVC* rows = list->getItemListTVC();
        for (int r = 0; r < rows->getDataManager()->getTextCount(); ++r)
            if (rows->itemIdAt(r) == itemId) return r;
        return -1;
    }
    GrowthEnvironment env;
};

TEST_F(ItemScreenTest, TheListLeavesOutSkillAndBattleItemsAndGivesRankUpItemsAUseButton) {
    GrowthEnvironment::holdItems(R"([{"id":"a","item_id":1001001,"quantity":2},{"id":"b","item_id":1002001,"quantity":9},
        {"id":"c","item_id":1003001,"quantity":3},{"id":"d","item_id":4001,"quantity":1},
        {"id":"e","item_id":5001,"quantity":4},{"id":"f","item_id":1006001,"quantity":500}])");
    ItemListLayer* list = openList();
    ASSERT_NE(list, nullptr);
    ItemListTVC* rows = list->getItemListTVC();
    // Six stacks are held and 1002001 and 1003001 are left out, which makes four rows. The check
    // is fatal because the loops below read rows 0 to 3.
    ASSERT_EQ(rows->getDataManager()->getTextCount(), 4);
    // The rows keep the order of the held stacks and are not sorted by id: 1001001 stands before
    // 4001.
    const int expected[] = {1001001, 4001, 5001, 1006001};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(rows->itemIdAt(r), expected[r]);

    struct Case {
        int row;
        bool use;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}}) {
        engine::TableViewCell* cell = list->getTableView()->cellAtIndex(static_cast<unsigned>(c.row));
        ASSERT_NE(cell, nullptr) << c.row;
        // A button's tag is its base plus the row number, so row 2's use button has kUseTagBase +
        // 2. On a row without one the search gives null, which is what c.use is compared with.
        engine::ControlButton* use = buttonTagged(cell, ItemListTVC::kUseTagBase + c.row);
        engine::ControlButton* sell = buttonTagged(cell, ItemListTVC::kSellTagBase + c.row);
        ASSERT_NE(sell, nullptr) << c.row;
        EXPECT_EQ(use != nullptr, c.use) << c.row;
        // The sell button sits below the use button, or alone in the middle.
        EXPECT_FLOAT_EQ(sell->getPosition().y, misc::getScreenRate(c.use ? 30 : 50)) << c.row;
    }
    EXPECT_TRUE(growthtest::showsText(list, "所持数500"));

    // The extension item's use button is taken without effect; the rank-up item's opens the chooser.
    list->onClickUse(buttonTagged(list->getTableView()->cellAtIndex(2), ItemListTVC::kUseTagBase + 2));
    // Checked before the rank-up item's button is pressed, since that press does set a next scene.
    EXPECT_EQ(GrowthEnvironment::nextScene(), nullptr);
    list->onClickUse(buttonTagged(list->getTableView()->cellAtIndex(0), ItemListTVC::kUseTagBase));
    EXPECT_NE(dynamic_cast<ItemUnitListScene*>(GrowthEnvironment::nextScene()), nullptr);
}

TEST_F(ItemScreenTest, WithoutListedItemsTheTableIsEmptyAndBackLeadsToTheOthersMenu) {
    // Stacks of nothing (a customisation's spent parts) are no holdings: never listed, never offered for sale.
    GrowthEnvironment::holdItems(R"([{"id":"b","item_id":1002001,"quantity":9},{"id":"g","item_id":4001,"quantity":0},
        {"id":"h","item_id":4006,"quantity":-1}])");
    ItemListLayer* list = openList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItemListTVC()->getDataManager()->getTextCount(), 0);
    list->onClickBack();
    EXPECT_EQ(GrowthEnvironment::nextName(), "OthersScene");
}

TEST_F(ItemScreenTest, TheSalePopupKeepsTheQuantityWithinWhatIsHeld) {
    GrowthEnvironment::holdGold(1000);
    GrowthEnvironment::holdItems(R"([{"id":"a","item_id":1001001,"quantity":1},{"id":"d","item_id":4001,"quantity":3}])");
    // One piece at 500 gold on top of 1000 gives the 1500 shown below. With one held, the quantity
    // starts at both of its limits, hence both buttons off.
    ItemSellLayer* one = ItemSellLayer::create(1001001);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getQuantity(), 1);
    EXPECT_FALSE(one->getMinusButton()->isEnabled());
    EXPECT_FALSE(one->getPlusButton()->isEnabled());
    EXPECT_EQ(one->getPlusButton()->getColor().g, 0);  // red
    EXPECT_EQ(one->getAfterText(), "売却後： 1500");

    ItemSellLayer* three = ItemSellLayer::create(4001);
    ASSERT_NE(three, nullptr);
    // From 1 with three held, the five presses give 2, 3, 3, 3, 3. At 50 gold a piece the text
    // then shows 1000 + 3 * 50 = 1150.
    for (int i = 0; i < 5; ++i) three->onClickPlus();
    EXPECT_EQ(three->getQuantity(), 3);
    EXPECT_EQ(three->getQuantityText(), " 3個");
    EXPECT_FALSE(three->getPlusButton()->isEnabled());
    EXPECT_TRUE(three->getMinusButton()->isEnabled());
    EXPECT_EQ(three->getAfterText(), "売却後： 1150");
    EXPECT_EQ(ItemSellLayer::create(4002), nullptr) << "not held";
    // The quote inside the id has to come out escaped, or the request body would not be valid
    // JSON; the quantity goes out as a number, not as a string.
    EXPECT_EQ(ItemSellLayer::saleBody("s\"1", 2), R"({"things":{"Item":[{"id":"s\"1","quantity":2}]}})");
}

TEST_F(ItemScreenTest, AFailedSaleClosesThePopupAfterTheErrorDialogAndKeepsTheStack) {
    GrowthEnvironment::holdGold(100);
    GrowthEnvironment::holdItems(R"([{"id":"d","item_id":4001,"quantity":3}])");
    // The answer is registered before OK is pressed, so that the sale's request meets it. Its
    // errmsg is the text expected in the dialog.
    env.backend->answer("PUT", std::string(hometest::HomeEnvironment::kBase) + "/api/sale/update", 400,
                        R"({"errcode":1000001,"errmsg":"売却できませんでした"})");
    ItemListLayer* list = openList();
    ASSERT_NE(list, nullptr);
    list->onClickSell(sender(ItemListTVC::kSellTagBase));
    ItemSellLayer* popup = findIn<ItemSellLayer>(list);
    ASSERT_NE(popup, nullptr);
    popup->onClickOK();
    env.deliver();
    ASSERT_EQ(env.dialogs.size(), 1u);
    EXPECT_EQ(env.dialogs[0].text, "売却できませんでした");
    EXPECT_NE(findIn<ItemSellLayer>(list), nullptr) << "open until the dialog's OK";
    // The dialog is only recorded here, so its OK is pressed by calling the stored member function
    // on the stored target. That call is what closes the popup.
    engine::Ref* target = env.dialogs[0].agreeTarget.get();
    ASSERT_NE(target, nullptr);
    (target->*env.dialogs[0].agreeSelector)();
    EXPECT_EQ(findIn<ItemSellLayer>(list), nullptr);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(4001), 3);
    EXPECT_EQ(list->getItemListTVC()->getDataManager()->getTextCount(), 1);
}

TEST_F(ItemScreenTest, SellingAWholeStackOnTheLocalServerRemovesItsRowAndPaysItsPrice) {
    env.startServer();
    env.logIn();
    // Read after the login, because the gold comes from the account; the later checks are relative
    // to it.
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    ItemListLayer* list = openList();
    ASSERT_NE(list, nullptr);
    int row = rowOf(list, 1001002);
    ASSERT_GE(row, 0) << "a new account holds one rare rank-up item";
    list->onClickSell(sender(ItemListTVC::kSellTagBase + row));
    ItemSellLayer* popup = findIn<ItemSellLayer>(list);
    ASSERT_NE(popup, nullptr);
    // The popup opens at quantity 1, which is the whole stack here, so OK without a press of plus
    // sells it out.
    popup->onClickOK();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(findIn<ItemSellLayer>(list), nullptr) << "the popup closed";
    EXPECT_EQ(rowOf(list, 1001002), -1);
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), gold + 1500);
    DialogLayer* done = findIn<DialogLayer>(env.running());
    ASSERT_NE(done, nullptr);
    char text[128];
    // The message takes the gold before and after the sale, in that order; snprintf cuts the text
    // at the buffer's size and always ends it with a null.
    std::snprintf(text, sizeof text, JP::TXT_ITEM_SELL_AFTER_MESSAGE, gold, gold + 1500);
    EXPECT_EQ(done->getMessageLabel()->getString(), text);

    // Part of a stack: the row stays with what is left.
    row = rowOf(list, 1006004);
    ASSERT_GE(row, 0);
    list->onClickSell(sender(ItemListTVC::kSellTagBase + row));
    popup = findIn<ItemSellLayer>(list);
    ASSERT_NE(popup, nullptr);
    // Raises the quantity from 1 to 2; two of five sold leave the three checked below.
    popup->onClickPlus();
    popup->onClickOK();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1006004), 3);
    EXPECT_GE(rowOf(list, 1006004), 0);
}

TEST_F(ItemScreenTest, ARankUpOnTheLocalServerEndsOnTheItemListWithTheNewRank) {
    env.startServer();
    env.logIn();
    int held = ItemManager::sharedInstance()->getQuantity(1001001);
    ASSERT_GT(held, 0);
    env.run(ItemUnitListScene::create(1001001, ""));
    env.app->stepFrame();
    ItemUnitListLayer* chooser = findIn<ItemUnitListLayer>(env.running());
    ASSERT_NE(chooser, nullptr);
    Unit* normal = GrowthEnvironment::heldUnit(1001);  // rarity 1, rank limit 1
    ASSERT_NE(normal, nullptr);
    // The id is copied and the unit fetched again by it after the answer, so the test does not
    // depend on the old pointer still being the held unit.
    std::string id = normal->getUniqueId();
    EXPECT_EQ(chooser->coverText(normal), "");
    for (const auto& kv : UnitManager::sharedInstance()->getUnitList()) {
        std::string cover = chooser->coverText(kv.second);
        EXPECT_TRUE(cover.empty() || cover == JP::TXT_ITEM_UNIT_LIST_ALERT_RARITY ||
                    cover == JP::TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY);
    }

    // Switching the form redraws the cards under the busy overlay for a second.
    EXPECT_EQ(chooser->getItemUnitListTVC()->getListMode(), 1);
    chooser->onClickSwitchList();
    EXPECT_EQ(chooser->getItemUnitListTVC()->getListMode(), 0);
    EXPECT_TRUE(LightLoadingLayer::isShow());
    // At 60 frames a second the overlay's second is 60 frames; 70 leave a small margin.
    for (int i = 0; i < 70; ++i) env.app->stepFrame();
    EXPECT_FALSE(LightLoadingLayer::isShow());

    chooser->onPushedCell(id);
    DialogLayer* ask = findIn<DialogLayer>(env.running());
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->getKind(), kDialogLayerTypeYesNo);
    ask->onAgreeButtonClick();
    ASSERT_TRUE(env.answered());
    // The effect hangs on the director's notification node, not in the running scene, so a search
    // from the scene would miss it.
    UnitIncVigSfxLayer* effect = findIn<UnitIncVigSfxLayer>(engine::Director::getInstance()->getNotificationNode());
    ASSERT_NE(effect, nullptr);
    // close() is called until it returns true; only then is the result dialog looked for.
    while (!effect->close()) {
    }
    DialogLayer* done = findIn<DialogLayer>(env.running());
    ASSERT_NE(done, nullptr);
    EXPECT_NE(done->getMessageLabel()->getString().find("ランクが1になりました。"), std::string::npos);
    done->onAgreeButtonClick();
    EXPECT_NE(dynamic_cast<ItemListScene*>(GrowthEnvironment::nextScene()), nullptr);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1001001), held - 1);
    Unit* ranked = UnitManager::sharedInstance()->getUnitData(id);
    ASSERT_NE(ranked, nullptr);
    EXPECT_EQ(ranked->getVigilityCount(), 1);
    // The rank went from 0 to the limit of 1, so the same chooser now covers the unit. No frame
    // has been stepped since the item list was asked for, so the chooser is still there to ask.
    EXPECT_EQ(chooser->coverText(ranked), JP::TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY);

    // A covered unit asks nothing.
    chooser->onPushedCell(id);
    EXPECT_EQ(findIn<DialogLayer>(chooser), nullptr);
}

// On the server's fixture holdings (copies of the rare card 1021 at ranks 0 to 3, its limit) the rare rank-up
// item's chooser covers exactly the copy at the limit and the units of other rarities; the copy one below the
// limit ranks up and is then covered too.
TEST_F(ItemScreenTest, TheRankUpChooserOverUnitsAtEachRankOnTheServersFixture) {
    env.startServer(true, true);
    env.logIn();
    ASSERT_EQ(ItemManager::sharedInstance()->getQuantity(1001002), 1);
    env.run(ItemUnitListScene::create(1001002, ""));
    env.app->stepFrame();
    ItemUnitListLayer* chooser = findIn<ItemUnitListLayer>(env.running());
    ASSERT_NE(chooser, nullptr);
    // Keyed by rank, so two copies of equal rank would share an entry; a size of 4 therefore
    // proves four different ranks. It also makes sure that byRank[2] below finds a unit instead of
    // inserting a null one.
    std::map<int, Unit*> byRank;
    for (const auto& kv : UnitManager::sharedInstance()->getUnitList()) {
        Unit* unit = kv.second;
        if (unit->getCardId() == 1021) {
            byRank[unit->getVigilityCount()] = unit;
        } else if (UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId())) {
            // Other cards of rarity 3 are passed over, as their cover depends on their own rank
            // and limit; a card without a template is passed over too.
            if (t->getRarity() != 3) EXPECT_EQ(chooser->coverText(unit), JP::TXT_ITEM_UNIT_LIST_ALERT_RARITY) << kv.first;
        }
    }
    ASSERT_EQ(byRank.size(), 4u);
    for (const auto& r : byRank)
        EXPECT_EQ(chooser->coverText(r.second), r.first == 3 ? JP::TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY : "") << r.first;

    // Rank 2 is the last one below the limit of 3, so one rank-up brings this copy to the limit
    // and uses up the only item held.
    const std::string id = byRank[2]->getUniqueId();
    chooser->onPushedCell(id);
    DialogLayer* ask = findIn<DialogLayer>(env.running());
    ASSERT_NE(ask, nullptr);
    ask->onAgreeButtonClick();
    ASSERT_TRUE(env.answered());
    Unit* ranked = UnitManager::sharedInstance()->getUnitData(id);
    ASSERT_NE(ranked, nullptr);
    EXPECT_EQ(ranked->getVigilityCount(), 3);
    EXPECT_EQ(chooser->coverText(ranked), JP::TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(1001002), 0);
}

}  // namespace
