// The unit list: the rules of its cards (training overlays, sale selection,
// party slots), the party request's body, entering in each mode with the
// stored sort order, all 21 orders through the sort popup, the popup's taps,
// the more button, and the busy overlay's delayed hide.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Data/Deck.h"
#include "Data/PlayerDataConstants.h"
#include "Data/Unit.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformations.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitListRules.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitListTVC.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitSortLayer.h"
#include "Unit/UnitTexts.h"
#include "UnitTestSupport.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

using unittest::cardRow;
using unittest::HomeEnvironment;
using UnitListRules::CardFacts;

namespace {

// ---------------------------------------------------------------- rules

TEST(UnitListRulesTest, TrainingOverlaysAndTaps) {
    // The facts read as level, maximum level, skill level, maximum skill level, can evolve. Level
    // 25 of 20 still counts as the maximum, so the rule is "at or above". The last row has reached
    // both limits and cannot evolve, yet shows no overlay in mode 100: each limit matters only in
    // its own training mode.
    struct Case {
        int mode;
        CardFacts facts;
        std::string overlay;
        bool opens;
    } cases[] = {
        {101, {10, 20, 1, 5, true}, "", true},
        {101, {20, 20, 1, 5, true}, JP::TXT_UNIT_MAX_LEVEL, false},
        {101, {25, 20, 1, 5, true}, JP::TXT_UNIT_MAX_LEVEL, false},
        {102, {10, 20, 4, 5, true}, "", true},
        {102, {10, 20, 5, 5, true}, JP::TXT_UNIT_MAX_SKILL, false},
        {103, {10, 20, 1, 5, true}, "", true},
        {103, {10, 20, 1, 5, false}, JP::TXT_UNIT_NO_EVOLUTION, false},
        {100, {20, 20, 5, 5, false}, "", false},
    };
    for (const Case& c : cases) {
        // Both rules get the same facts, so text and tap cannot drift apart: in modes 101 to 103 a
        // card with an overlay does not open and a card without one does. Mode 100 shows that no
        // overlay alone does not mean the card opens here.
        EXPECT_EQ(UnitListRules::trainingOverlay(c.mode, c.facts), c.overlay) << c.mode;
        EXPECT_EQ(UnitListRules::opensOnTap(c.mode, c.facts), c.opens) << c.mode;
    }
}

TEST(UnitListRulesTest, SaleSelectionTapsAndOverlays) {
    // Each card differs from the plain one by a single flag, so a refusal can be traced to that
    // flag.
    CardFacts plain, leader, locked, member;
    leader.leader = true;
    locked.locked = true;
    member.inAnyParty = true;
    // One short of the limit of ten, so a single tap reaches it exactly.
    std::vector<std::string> nine = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    struct Case {
        std::vector<std::string> before;
        std::string id;
        CardFacts facts;
        std::vector<std::string> after;
        std::string overlay;
    } cases[] = {
        {{}, "a", plain, {"a"}, JP::TXT_UNIT_SELL_SELECTED},
        {{"a"}, "a", plain, {}, ""},
        {{}, "a", leader, {}, JP::TXT_UNIT_SELL_LEADER},
        {{}, "a", locked, {}, JP::TXT_UNIT_SELL_LOCKED},
        // The 10th is taken, the 11th is not and its card says why.
        {nine, "a", plain, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "a"}, JP::TXT_UNIT_SELL_SELECTED},
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "a", plain, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         JP::TXT_UNIT_SELL_FULL},
        // A selected unit is always dropped by a tap, even with a full selection.
        {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "a"}, "a", plain, nine, ""},
    };
    for (const Case& c : cases) {
        // tapForSale changes the list it is given, so it works on a copy and the table row stays
        // as written. The overlay is asked for afterwards with the changed list, as a card built
        // after the tap would do.
        std::vector<std::string> selection = c.before;
        UnitListRules::tapForSale(selection, c.id, c.facts);
        EXPECT_EQ(selection, c.after) << c.id << " after " << c.before.size();
        EXPECT_EQ(UnitListRules::saleOverlay(selection, c.id, c.facts), c.overlay) << c.id;
    }
    // A party member is taken by the tap and dropped again when its card is built.
    std::vector<std::string> selection;
    // Party membership is not checked by the tap but by dropUnsellable, so the two calls belong
    // together. With the tap alone, "m" would stay in the selection.
    UnitListRules::tapForSale(selection, "m", member);
    UnitListRules::dropUnsellable(selection, "m", member);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(UnitListRules::saleOverlay(selection, "m", member), JP::TXT_UNIT_SELL_IN_PARTY);
    std::vector<std::string> ten = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    // With ten others selected, the full text wins over the party text. The order of the two
    // checks matters, as both reasons hold for this unit.
    EXPECT_EQ(UnitListRules::saleOverlay(ten, "m", member), JP::TXT_UNIT_SELL_FULL);
}

TEST(UnitListRulesTest, PartySlotsFillTheLowestEmptySlotAndTheBodyListsOnlyFilledSlots) {
    Deck* party = Deck::create();
    // The result is the slot that changed, counted from zero, or -1 when nothing could be placed.
    // Five taps fill slots 0 to 4, so the next new unit is refused.
    for (const char* id : {"a", "b", "c", "d", "e"}) EXPECT_GE(UnitListRules::tapForParty(party, id), 0);
    EXPECT_EQ(UnitListRules::tapForParty(party, "f"), -1);  // full
    // A tap on a unit already in the party takes it out and returns the slot it left, 1 for "b".
    // The others do not move up, so "f" goes into that gap and "e" stays in slot 4.
    EXPECT_EQ(UnitListRules::tapForParty(party, "b"), 1);   // out of slot 2
    EXPECT_EQ(UnitListRules::tapForParty(party, "f"), 1);   // into slot 2
    EXPECT_EQ(party->getDeckUnit(1), "f");
    EXPECT_EQ(party->getDeckUnit(4), "e");

    // Slots 1, 2 and 4 stay empty, to show that the body leaves gaps out instead of sending them
    // as empty entries.
    Deck* sparse = Deck::create();
    sparse->setDeckUnit(0, "11");
    sparse->setDeckUnit(3, "14");
    picojson::value body = unittest::parse(UnitListRules::partyRequestBody(2, sparse));
    const picojson::array& decks = body.get("decks").get<picojson::array>();
    ASSERT_EQ(decks.size(), 1u);
    EXPECT_EQ(decks[0].get("deck_no").get<std::string>(), "2");
    const picojson::object& ids = decks[0].get("playercard_ids").get<picojson::object>();
    // The keys are slot numbers counted from one and written as text: slot 0 becomes "1" and slot
    // 3 becomes "4". The party number is sent as text too.
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids.at("1").get<std::string>(), "11");
    EXPECT_EQ(ids.at("4").get<std::string>(), "14");
    // This test runs no app frames, so the pool is emptied by hand. The two parties must not be
    // used after this.
    engine::AutoreleasePool::getInstance()->clear();
}

// ---------------------------------------------------------------- the screen

class UnitListTest : public ::testing::Test {
protected:
    // The last number of a row is the date the unit was added. It rises with the id from 100 to
    // 1400, so newest first means "24" down to "11". The count of 14 leaves ten units that can be
    // sold once the leader, the party member and the locked one are taken away, plus one more to
    // try over the limit.
    void SetUp() override {
        unittest::loadUnitMasterData();
        // Distinct cards of every element; "13" is locked, "11" leads, "12" and "11" sit in party 1.
        HomeEnvironment::holdUnits(unittest::rows({
            cardRow("11", 1001, 12, 0, 100), cardRow("12", 1011, 20, 0, 200), cardRow("13", 1021, 5, 1, 300),
            cardRow("14", 1031, 40, 0, 400), cardRow("15", 1041, 1, 0, 500), cardRow("16", 1051, 8, 0, 600),
            cardRow("17", 1061, 3, 0, 700), cardRow("18", 1071, 30, 0, 800), cardRow("19", 1081, 15, 0, 900),
            cardRow("20", 1091, 9, 0, 1000), cardRow("21", 1101, 2, 0, 1100), cardRow("22", 1111, 7, 0, 1200),
            cardRow("23", 1002, 18, 0, 1300), cardRow("24", 1012, 25, 0, 1400),
        }));
        Player::sharedInstance()->setplayerCardId("11");
        Player::sharedInstance()->setCardCountLimit(100);
        unittest::holdParty(1, {"11", "12"});
    }
    // Takes the layer from the scene that is running after one frame, and gives null if that is
    // not the unit list. A scene entered later in the same test needs a new call, since the
    // earlier layer belongs to the scene that was replaced.
    UnitListLayer* enter(engine::Scene* scene) {
        env.run(scene);
        env.app->stepFrame();
        auto* list = dynamic_cast<UnitListScene*>(env.running());
        return list ? list->getLayer() : nullptr;
    }
    // Reads the rows from the controller rather than the cells, so it also covers units scrolled
    // out of view, in the order the list shows them.
    std::vector<std::string> listedIds(UnitListLayer* list) {
        std::vector<std::string> ids;
        for (const auto& row : list->getController()->rows()) ids.push_back(row.id);
        return ids;
    }
    // The text of the overlay on a built card ("" without one).
    std::string overlayOf(UnitListLayer* list, int row) {
        // The table may have no cell for a row out of view. In that case the list is scrolled to
        // the row, and the cell is asked for a second time because the first answer was null. The
        // offset is negative since the content moves left to bring a later row into view.
        engine::TableViewCell* cell = list->getTableView()->cellAtIndex(static_cast<unsigned>(row));
        if (!cell) list->getTableView()->setContentOffset(
            engine::Vec2(-list->getTableView()->offsetFromIndex(static_cast<unsigned>(row)).x, 0));
        cell = list->getTableView()->cellAtIndex(static_cast<unsigned>(row));
        // The shade is the child that carries the overlay text. A card without one gives an empty
        // string, the same value the rules return for no overlay.
        engine::Node* shade = cell ? cell->getChildByTag(UnitCard::kShadeTag) : nullptr;
        auto* label = unittest::find<engine::LabelTTF>(shade);
        return label ? label->getString() : std::string();
    }
    HomeEnvironment env;
};

TEST_F(UnitListTest, TheFooterOpensTheDetailModeNewestFirstAndLeavesUnknownUnitsOut) {
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(100));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMode(), kUnitListModeDetail);
    // No party belongs to the detail mode, and -1 marks that.
    EXPECT_EQ(list->getDeckNo(), -1);
    // Entering has stored order 19, newest first, although nothing was chosen. The default of -1
    // would show through if the key were missing.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY, -1), 19);
    std::vector<std::string> ids = listedIds(list);
    ASSERT_EQ(ids.size(), 14u);
    EXPECT_EQ(ids.front(), "24");  // newest first
    EXPECT_EQ(ids.back(), "11");
    EXPECT_EQ(list->getUnitCount(), 14);
    // A row of the player's list whose unit the store does not know is left out.
    engine::Dictionary* ghost = engine::Dictionary::create();
    ghost->setObject(engine::String::create("99"), "id");
    // Put at place 1 of the player's list, between "24" and "23". The list skips it, so row 1 is
    // still "23", but its index in the player's list is now 2. Code that goes from a row to the
    // player's list has to use that index and not the row number.
    Player::sharedInstance()->getPlayerUnit()->insertObject(ghost, 1);
    list->updateCell();
    ids = listedIds(list);
    ASSERT_EQ(ids.size(), 14u);
    EXPECT_EQ(list->getController()->rows()[1].index, 2);  // its place in the player's list
    // The more button of a card opens the unit of that card.
    engine::TableViewCell* cell = list->getTableView()->cellAtIndex(1);
    ASSERT_NE(cell, nullptr);
    // The tag of the button is a base plus the row number, here row 1. The detail must then open
    // for the id of that row, which the unknown unit before it must not shift.
    auto* more = dynamic_cast<engine::ControlButton*>(cell->getChildByTag(UnitListTVC::kMoreButtonTag + 1));
    ASSERT_NE(more, nullptr);
    // Compares the number of sounds before and after, so sounds played earlier on entry do not
    // matter.
    const std::size_t soundsBefore = env.sounds().size();
    env.tapNode(more);
    EXPECT_EQ(list->getLastDetailId(), ids[1]);
    // The more button itself plays no sound.
    EXPECT_EQ(env.sounds().size(), soundsBefore);
}

TEST_F(UnitListTest, TheStoredOrderIsAppliedOnEntry) {
    // Has to be stored before the scene is made, as the order is read on entry.
    engine::UserDefault::getInstance()->setIntegerForKey(Constants::SORT_UNIT_MODE_KEY, 20);
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(100));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listedIds(list).front(), "11");  // oldest first
}

// Every order chosen through the popup: the player's list follows its key in
// its direction, and the order is stored.
TEST_F(UnitListTest, AllTwentyOneOrdersThroughThePopup) {
    // A card without a template counts as element 0 here, so such a unit would have to come first
    // in the ascending order 9.
    auto element = [](Unit* u) {
        UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(u->getCardId());
        return t ? t->getElements() : 0;
    };
    auto robot = [](Unit* u) { return u->getRobotStatus(); };
    auto vehicle = [](Unit* u) { return u->getVehicleStatus(); };
    // The key turns each order into one number, so a single loop can check them all. Speed and
    // reach are cut to whole numbers first: values of 3.2 and 3.8 both become 3 and may stand in
    // either order.
    struct Order {
        int order;
        std::function<double(Unit*)> key;
        bool descending;
    } orders[] = {
        {0, [](Unit* u) { return double(DeckManager::sharedInstance()->countDecksWithUnit(u->getUniqueId())); }, true},
        {1, [](Unit* u) { return double(u->getRarity()); }, true},
        {2, [](Unit* u) { return double(u->getRarity()); }, false},
        {3, [](Unit* u) { return double(u->getLevel()); }, true},
        {4, [](Unit* u) { return double(u->getRobotAttack()); }, true},
        {5, [](Unit* u) { return double(u->getVehicleAttack()); }, true},
        {6, [](Unit* u) { return double(u->getRobotDefense()); }, true},
        {7, [](Unit* u) { return double(u->getVehicleDefense()); }, true},
        {8, [](Unit* u) { return double(u->getHp()); }, true},
        {9, [&](Unit* u) { return double(element(u)); }, false},
        {10, [&](Unit* u) { return double(int(robot(u)->getMoveSpeed())); }, true},
        {11, [&](Unit* u) { return double(int(vehicle(u)->getMoveSpeed())); }, true},
        {12, [&](Unit* u) { return double(int(robot(u)->getReach())); }, true},
        {13, [&](Unit* u) { return double(int(vehicle(u)->getReach())); }, true},
        {14, [&](Unit* u) { return double(robot(u)->getToughness()); }, true},
        {15, [&](Unit* u) { return double(vehicle(u)->getToughness()); }, true},
        {16, [](Unit* u) { return double(u->getVqBonus()); }, true},
        {17, [&](Unit* u) { return double(robot(u)->getUnitWeaponId()); }, false},
        {18, [&](Unit* u) { return double(robot(u)->getUnitProtectorId()); }, false},
        {19, [](Unit* u) { return double(u->getAddDate()); }, true},
        {20, [](Unit* u) { return double(u->getAddDate()); }, false},
    };
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(100));
    ASSERT_NE(list, nullptr);
    for (const Order& o : orders) {
        // Start each order from another one, so a no-op cannot pass.
        Player::sharedInstance()->sortUnit(o.order == 19 ? 20 : 19);
        // Opens the popup anew for each order, because choosing one closes it. The pointer from
        // the previous round is not used again.
        list->onSort(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
        auto* popup = unittest::find<UnitSortLayer>(list);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(popup->getTitles().size(), 21u);
        // The place in the column is the order number itself, and the taps below rely on that to
        // find the button of an order.
        EXPECT_EQ(popup->getTitles()[static_cast<std::size_t>(o.order)], UnitSortLayer::titleOf(o.order));
        env.app->stepFrame();
        // Scroll the column so the button lies in view, then tap it.
        engine::ScrollView* view = popup->getScrollView();
        engine::Sprite* button = popup->getButtons()[static_cast<std::size_t>(o.order)];
        float buttonTop = button->getPositionY();
        float viewHeight = view->getViewSize().height;
        // Moves the button's position to the top edge of the view: at 1000 in a view 400 high the
        // offset is 400 - 1000 = -600. It is then held between the smallest and largest offset the
        // view allows, so buttons near either end of the column do not scroll past it.
        engine::Vec2 offset(0, std::min(view->maxContainerOffset().y,
                                        std::max(view->minContainerOffset().y, viewHeight - buttonTop)));
        // Without animation, so the button is already in its final place when its centre is worked
        // out for the tap.
        view->setContentOffset(offset, false);
        env.tapNode(button);
        EXPECT_EQ(unittest::find<UnitSortLayer>(list), nullptr) << "order " << o.order;
        EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY, -1), o.order);
        std::vector<std::string> ids = listedIds(list);
        ASSERT_EQ(ids.size(), 14u);
        // Compares neighbours, which is enough to prove the whole order. Equal keys pass in both
        // directions, so the test does not pin how ties are settled.
        for (std::size_t i = 1; i < ids.size(); ++i) {
            double a = o.key(UnitManager::sharedInstance()->getUnitData(ids[i - 1]));
            double b = o.key(UnitManager::sharedInstance()->getUnitData(ids[i]));
            if (o.descending) EXPECT_GE(a, b) << "order " << o.order << " at " << i;
            else EXPECT_LE(a, b) << "order " << o.order << " at " << i;
        }
    }
}

TEST_F(UnitListTest, ThePopupTakesTapsOnlyInsideItsVisibleColumnAndNotAfterADrag) {
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(100));
    ASSERT_NE(list, nullptr);
    // Kept to show at the end that neither the tap outside nor the drag has stored a new order.
    int before = engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY, -1);
    list->onSort(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    auto* popup = unittest::find<UnitSortLayer>(list);
    ASSERT_NE(popup, nullptr);
    // It opens on the first title; the last button lies below the column's view.
    engine::Sprite* last = popup->getButtons().back();
    engine::Vec2 lastCentre = last->convertToWorldSpace(
        engine::Vec2(last->getContentSize().width / 2, last->getContentSize().height / 2));
    // The point is the true centre of the last button, yet no button is found there: the part of
    // the column outside the view does not count. The tap on the same point must leave the popup
    // open as well.
    EXPECT_EQ(popup->buttonAt(lastCentre), nullptr);
    env.app->tap(lastCentre);
    EXPECT_NE(unittest::find<UnitSortLayer>(list), nullptr);
    // A drag of a point or more on a button selects nothing.
    engine::Sprite* first = popup->getButtons().front();
    engine::Vec2 firstCentre = first->convertToWorldSpace(
        engine::Vec2(first->getContentSize().width / 2, first->getContentSize().height / 2));
    // Makes sure the drag really starts on a button; otherwise the popup staying open would prove
    // nothing.
    ASSERT_EQ(popup->buttonAt(firstCentre), first);
    env.app->touchBegan(0, firstCentre);
    // Moves 1.5 away and lifts the finger back at the starting point. The distance between start
    // and end is 0, so the popup has to remember that the finger moved in between.
    env.app->touchMoved(0, firstCentre + engine::Vec2(0, 1.5f));
    env.app->touchEnded(0, firstCentre);
    env.app->stepFrame();
    EXPECT_NE(unittest::find<UnitSortLayer>(list), nullptr);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey(Constants::SORT_UNIT_MODE_KEY, -1), before);
}

// The popup's plain button maker: a picture button of the popup's size at the point, anchored at its lower
// left, ahead of the popup's claim on touches, that closes the popup when given the popup's close.
TEST_F(UnitListTest, ThePopupsButtonMakerLaysAButtonThatTakesATap) {
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(100));
    ASSERT_NE(list, nullptr);
    list->onSort(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    auto* popup = unittest::find<UnitSortLayer>(list);
    ASSERT_NE(popup, nullptr);
    engine::Vec2 at = misc::getScreenXY(230, 120);
    // The button gets tag 77 and the popup as its target, so a tap on it runs onClose on the popup
    // itself.
    engine::ControlButton* button = popup->createButton(at, "bic/misc/button/cancel_btn.png",
                                                        engine::cccontrol_selector(&SortLayer::onClose), 77, popup);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getParent(), popup);
    EXPECT_EQ(button->getTag(), 77);
    EXPECT_EQ(button->getAnchorPoint(), engine::Vec2(0, 0));
    // With a later priority the popup would take the touch before its own button could.
    EXPECT_EQ(button->getTouchPriority(), SortLayer::kTouchPriority);
    env.tapNode(button);
    EXPECT_EQ(unittest::find<UnitSortLayer>(list), nullptr) << "the tap reached the popup's close";
}

TEST_F(UnitListTest, ModeOverlaysFollowTheUnits) {
    // Unit "15" (card 1041, rarity 1) at its maximum level.
    Unit* capped = UnitManager::sharedInstance()->getUnitData("15");
    ASSERT_NE(capped, nullptr);
    // Set before the list is entered, since the overlays are made from the units while the cards
    // are built.
    capped->setLevel(capped->getMaxLevel());
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(101));
    ASSERT_NE(list, nullptr);
    int row = list->getController()->rowOf("15");
    EXPECT_EQ(overlayOf(list, row), JP::TXT_UNIT_MAX_LEVEL);
    int other = list->getController()->rowOf("14");
    EXPECT_EQ(overlayOf(list, other), "");
    // A tap on the capped unit opens nothing.
    std::size_t children = list->getChildrenCount();
    // An opened window becomes a child of the list, so the number of children tells whether the
    // tap did something. The second tap, on a unit below its limit, adds exactly one and shows
    // that the count would have noticed.
    list->onCardTapped(row);
    EXPECT_EQ(list->getChildrenCount(), children);
    list->onCardTapped(other);
    EXPECT_EQ(list->getChildrenCount(), children + 1);
}

TEST_F(UnitListTest, SaleModeSelectsUpToTenAndNeverTheLeaderLockedOrPartyUnits) {
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(104));
    ASSERT_NE(list, nullptr);
    engine::ControlButton* decide = list->getSellDecisionButton();
    ASSERT_NE(decide, nullptr);
    // Visible from the start in sale mode but disabled while nothing is selected; it becomes
    // usable with the first units chosen.
    EXPECT_TRUE(decide->isVisible());
    EXPECT_FALSE(decide->isEnabled());
    UnitListTVC* rows = list->getController();
    for (const char* id : {"11", "12", "13"}) {  // leader, party member, locked
        // The selection is checked straight after each tap. The rule for taps accepts the party
        // member "12", so the cards must be rebuilt within the tap for that unit to be dropped
        // again in time.
        list->onCardTapped(rows->rowOf(id));
        EXPECT_TRUE(list->getSellSelection().empty()) << id;
    }
    // Checked while the selection is still empty: once ten units are chosen, the full text would
    // take the place of the party text.
    EXPECT_EQ(overlayOf(list, rows->rowOf("12")), JP::TXT_UNIT_SELL_IN_PARTY);
    EXPECT_EQ(overlayOf(list, rows->rowOf("13")), JP::TXT_UNIT_SELL_LOCKED);
    // These ten ids are neither leader, locked nor in a party, and they fill the selection
    // exactly. "24" is kept back as the eleventh.
    for (const char* id : {"14", "15", "16", "17", "18", "19", "20", "21", "22", "23"}) list->onCardTapped(rows->rowOf(id));
    EXPECT_EQ(list->getSellSelection().size(), 10u);
    EXPECT_TRUE(decide->isEnabled());
    list->onCardTapped(rows->rowOf("24"));
    EXPECT_EQ(list->getSellSelection().size(), 10u);
    EXPECT_EQ(overlayOf(list, rows->rowOf("24")), JP::TXT_UNIT_SELL_FULL);
    // The selection survives a mode change; sorting empties it.
    list->onUnit(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    list->onSell(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(list->getSellSelection().size(), 10u);
    list->onSort(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    auto* popup = unittest::find<UnitSortLayer>(list);
    ASSERT_NE(popup, nullptr);
    // Button 3 is order 3, by level. Calling the handler directly skips the scrolling and the tap,
    // which have their own test.
    popup->onClick(popup->getButtons()[3], engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_TRUE(list->getSellSelection().empty());
    EXPECT_FALSE(decide->isEnabled());
}

TEST_F(UnitListTest, TheDelayedHideTakesDownOnlyTheListsOwnOverlay) {
    UnitListLayer* list = enter(UnitRoad::createUnitListScene(100));
    ASSERT_NE(list, nullptr);
    list->onReinforce(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_TRUE(LightLoadingLayer::isShow());
    // Just over a second, enough for the delayed hide to happen. The overlay is up right after the
    // press, so this shows both ends of its life.
    env.app->runFor(1.1f);
    EXPECT_FALSE(LightLoadingLayer::isShow());
    // Another's overlay (a request in flight) outlives the list's refresh.
    LightLoadingLayer::show(true, nullptr);
    // A refresh must not lead to hiding an overlay that the list did not put up itself. The same
    // 1.1 seconds go by as above, and this time the overlay has to stay.
    list->updateCell();
    env.app->runFor(1.1f);
    EXPECT_TRUE(LightLoadingLayer::isShow());
    // The overlay is shared and not tied to this list, so the test takes down what it put up and
    // the next test starts without one.
    LightLoadingLayer::hide();
}

TEST_F(UnitListTest, PartyModeBackButtonLeadsToPartyEditingAndTheBackKeyHome) {
    // The first argument is the party number, which the list keeps for the request and for the way
    // back.
    UnitListLayer* list = enter(UnitRoad::createUnitListSceneFromUnitEdit(3, 1, ""));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getMode(), kUnitListModePartyEdit);
    EXPECT_EQ(list->getDeckNo(), 3);
    list->onBack(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_EQ(HomeEnvironment::nextName(), "UnitEditScene");
    env.app->stepFrame();

    list = enter(UnitRoad::createUnitListSceneFromUnitEdit(1, 0, ""));
    ASSERT_NE(list, nullptr);
    // The back key goes to the home screen and not to party editing like the button. Here the
    // running scene is checked instead of the queued one, so frames are stepped until the change
    // is done.
    env.app->backKey();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "MypageScene");
}

// Decided while another request is out (the game's own report, say): the
// party waits under the cover for that answer and then goes, once; no
// failure dialog, nothing lost.
TEST_F(UnitListTest, APartyDecidedWhileAnotherRequestIsOutWaitsAndThenGoes) {
    UnitListLayer* list = enter(UnitRoad::createUnitListSceneFromUnitEdit(1, 0, ""));
    ASSERT_NE(list, nullptr);
    env.backend->answer("GET", std::string(HomeEnvironment::kBase) + "/api/slow", 200, "{}");
    // Keeps the network busy: this request stays unanswered until env.deliver() below, so the
    // party decided in the meantime finds it still out.
    NetworkManager::sharedInstance()->NetworkRequestGet(std::string(HomeEnvironment::kBase) + "/api/slow", "SLOW", list,
                                                        nullptr);
    // Party 1 holds "11" and "12", so there is something to send. It goes into the queue, the
    // cover stays up and no dialog appears.
    list->onOrganization(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    EXPECT_TRUE(LightLoadingLayer::isShow());
    EXPECT_EQ(NetworkManager::sharedInstance()->queuedCount(), 1u);
    EXPECT_TRUE(env.dialogs.empty());
    // Two deliveries for two requests: the slow one has to be answered before the waiting party
    // can go out and get its own turn.
    env.deliver();
    env.deliver();
    std::size_t parties = 0;
    // Counts by a part of the address, so the slow request is left out. A party sent both at once
    // and again from the queue would give 2.
    for (const auto& r : env.backend->requests())
        if (r.url.find("deck/organize") != std::string::npos) ++parties;
    EXPECT_EQ(parties, 1u);
    // The manager is shared between tests; this clears what it still holds.
    NetworkManager::sharedInstance()->resetState();
}

TEST_F(UnitListTest, DecidingAnEmptyPartySendsNothing) {
    // Party 2 was not filled by SetUp, so there is no unit to send.
    UnitListLayer* list = enter(UnitRoad::createUnitListSceneFromUnitEdit(2, 0, ""));
    ASSERT_NE(list, nullptr);
    std::size_t before = env.backend->requests().size();
    list->onOrganization(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    EXPECT_EQ(env.backend->requests().size(), before);
    // The scene that holds the list is still the running one, so the refused decision has not led
    // away from the screen either.
    EXPECT_EQ(env.running(), list->getParent());
}

}  // namespace
