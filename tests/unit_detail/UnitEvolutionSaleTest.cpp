// Customisation and sale: the requirement texts and colours, the part
// columns, the sale totals and slots, and both requests against the local
// server with the unit list below: the cut-in laid on the list, the stores
// replaced, a refusal kept in its popup.
#include "GrowthTestSupport.h"

#include "Data/CurrencyManager.h"
#include "Data/ItemManager.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitEvolutionLayer.h"
#include "Unit/UnitIntroductionLayer.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitSellLayer.h"
#include "engine/scene/Director.h"

namespace {

using growthtest::findIn;
using growthtest::GrowthEnvironment;
using growthtest::parse;

// Fixture for the customisation, sale and profile popups. Tests on filled stores lay a popup on
// the plain stage; those that check what happens to the list below lay it on a running unit list
// instead.
class UnitEvolutionSaleTest : public ::testing::Test {
protected:
    void SetUp() override { stage = env.stage(); }
    // Puts a popup on the stage and runs a frame. A null layer is recorded as a failure and handed
    // back, so the caller's own ASSERT ends the test.
    template <class T>
    T* lay(T* layer) {
        // EXPECT and not ASSERT, because the fatal macros cannot be used in a function that
        // returns a value.
        EXPECT_NE(layer, nullptr);
        if (layer) stage->addChild(layer);
        env.app->stepFrame();
        return layer;
    }
    // The unit list in a mode, running, with the layer its windows lie on.
    UnitListLayer* list(int mode) {
        engine::Scene* scene = UnitRoad::createUnitListScene(mode);
        // The scene must be running and have had a frame before its layer is searched for and
        // popups are added to it. Mode 103 is used for customisation and 104 for the sale.
        env.run(scene);
        env.app->stepFrame();
        return findIn<UnitListLayer>(scene);
    }
    GrowthEnvironment env;
    engine::Layer* stage = nullptr;
};

TEST_F(UnitEvolutionSaleTest, CustomisationShowsWhyItCannotYetBeDone) {
    // 1001 becomes 1002 with two 4001 and one 4006, at level 20, for 1000 gold.
    struct Case {
        int level;
        const char* items;
        int gold;
        bool enabled;
        const char* message;
        bool levelRed;
        bool firstPartRed;
    };
    const char* allParts = R"([{"id":"a","item_id":4001,"quantity":2},{"id":"b","item_id":4006,"quantity":1}])";
    // The rows also fix which reason is named. Gold of 1000 equals the cost and is enough, while
    // 999 is one short. The last row lacks both the 4001 part and the gold, and the message speaks
    // of the parts.
    const Case cases[] = {
        {19, allParts, 5000, false, "最大レベルに達していないのでカスタマイズできません", true, false},
        {20, R"([{"id":"a","item_id":4001,"quantity":1},{"id":"b","item_id":4006,"quantity":1}])", 5000, false,
         "カスタムパーツが不足しているのでカスタマイズできません", false, true},
        {20, allParts, 1000, true, "以下のパーツを消費してカスタマイズしますか", false, false},
        {20, allParts, 999, false, "ゼルトゴールドが不足しているのでカスタマイズできません", false, false},
        {20, R"([{"id":"b","item_id":4006,"quantity":1}])", 0, false,
         "カスタムパーツが不足しているのでカスタマイズできません", false, true},
    };
    // The stores are refilled before each popup is created, so every row gets a popup built from
    // its own values.
    for (const Case& c : cases) {
        GrowthEnvironment::holdUnits(std::string(R"([{"id":"1","card_id":1001,"level":)") + std::to_string(c.level) +
                                     "}]");
        GrowthEnvironment::holdItems(c.items);
        GrowthEnvironment::holdGold(c.gold);
        UnitEvolutionLayer* e = lay(UnitEvolutionLayer::create("1"));
        ASSERT_NE(e, nullptr);
        // The result card is known even in the rows where customising is refused.
        EXPECT_EQ(e->getResultCardId(), 1002);
        EXPECT_EQ(e->getOkButton()->isEnabled(), c.enabled) << c.level << " " << c.items;
        EXPECT_EQ(e->getMessage(), c.message);
        EXPECT_EQ(e->getLevelText(), "現在のレベル　：" + std::to_string(c.level));
        // A green channel of 0 marks the red warning colour.
        EXPECT_EQ(e->getLevelColour().g == 0, c.levelRed);
        // A part that is not held at all still gets its column, as the last row shows: only 4006
        // is there, yet two columns are expected.
        ASSERT_EQ(e->getPartCount(), 2u);
        EXPECT_EQ(e->getHeldColour(0).g == 0, c.firstPartRed) << c.items;
        // A part held in too small a number also has its thumbnail dimmed.
        EXPECT_EQ(e->getThumbnailColour(0).r == 166, c.firstPartRed);
        // The columns are 0.17 apart and stay put in every row, whether or not the parts suffice.
        EXPECT_NEAR(e->getColumnX(0), 0.49f, 1e-5f);
        EXPECT_NEAR(e->getColumnX(1), 0.66f, 1e-5f);
        EXPECT_EQ(e->getCostText(), "消費ゴールド：1000");
        EXPECT_EQ(e->getGoldText(), "所持ゴールド：" + std::to_string(c.gold));
        // The colour follows the gold alone. In the last row the gold is red although the message
        // names the parts, so colours and message are decided separately.
        EXPECT_EQ(e->getGoldColour().g == 0, c.gold < 1000) << c.gold;
    }
    EXPECT_EQ(UnitEvolutionLayer::create("nope"), nullptr);
}

TEST_F(UnitEvolutionSaleTest, SaleShowsTheUnitsAndTheGoldBeforeAndAfter) {
    GrowthEnvironment::holdUnits(
        R"([{"id":"1","card_id":1001,"level":20},{"id":"2","card_id":1011,"level":1,"vigility_count":1}])");
    GrowthEnvironment::holdGold(1000);
    Unit* a = UnitManager::sharedInstance()->getUnitData("1");
    Unit* b = UnitManager::sharedInstance()->getUnitData("2");
    UnitSellLayer* one = lay(UnitSellLayer::create({"1"}));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getCountText(), "1体のユニットを売却して");
    EXPECT_EQ(one->getTotal(), a->getSalePrice());
    EXPECT_EQ(a->getSalePrice(), 100 + 950) << "the price the server pays";
    EXPECT_EQ(one->getThumbnails()[0], "dlc/thumbnail/Card/01001.png");
    // The popup has ten picture slots. With one unit chosen, the other nine show the blank
    // picture.
    for (int i = 1; i < 10; ++i) EXPECT_EQ(one->getThumbnails()[i], "dlc/unitList/blank.png");
    // For this unit that is 1000 + 1050 = 2050.
    EXPECT_EQ(one->getAfterText(), std::to_string(1000 + a->getSalePrice()));

    // A unit gone since it was chosen is left out.
    UnitSellLayer* two = lay(UnitSellLayer::create({"1", "gone", "2"}));
    ASSERT_NE(two, nullptr);
    // The missing id is dropped and the others keep their order, so the total and the texts count
    // only units that are still held.
    EXPECT_EQ(two->getIds(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(two->getTotal(), a->getSalePrice() + b->getSalePrice());
    EXPECT_EQ(two->getTotalText(), std::to_string(two->getTotal()) + "ゼルトゴールドと交換しますか？");
    // When no id is left, there is no popup at all instead of an empty one.
    EXPECT_EQ(UnitSellLayer::create({"gone"}), nullptr);
    picojson::value body = parse(UnitSellLayer::saleBody({"1", "2"}));
    // Each unit becomes its own entry under things.Card with a quantity of 1; units are never
    // merged into one entry.
    const picojson::array& cards = body.get("things").get("Card").get<picojson::array>();
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[1].get("id").get<std::string>(), "2");
    EXPECT_EQ(cards[1].get("quantity").get<double>(), 1.0);
}

TEST_F(UnitEvolutionSaleTest, CustomisationAgainstTheLocalServerLaysTheCutInOnTheList) {
    env.startServer();
    env.logIn();
    Unit* unit = GrowthEnvironment::heldUnit(1001, 20);
    ASSERT_NE(unit, nullptr);
    // Customising keeps the unit's id and changes its card, so the same id finds the result
    // afterwards. The pointer must not be used once the answer has replaced the units.
    std::string id = unit->getUniqueId();
    UnitListLayer* units = list(103);
    ASSERT_NE(units, nullptr);
    UnitEvolutionLayer* e = UnitEvolutionLayer::create(id);
    ASSERT_NE(e, nullptr);
    // Laid on the list, because the cut-in is put on the popup's parent and has to outlive the
    // popup.
    units->addChild(e);
    env.app->stepFrame();
    ASSERT_TRUE(e->getOkButton()->isEnabled()) << e->getMessage();
    // Cleared here so that the first sound recorded belongs to the press on OK.
    env.audio->clearCalls();
    e->onOk();
    ASSERT_TRUE(env.answered());
    EXPECT_TRUE(env.dialogs.empty()) << env.dialogs[0].text;
    EXPECT_EQ(findIn<UnitEvolutionLayer>(units), nullptr) << "closed";
    auto* cutIn = dynamic_cast<CustomResultLayer*>(units->getChildByTag(CustomResultLayer::kTag));
    ASSERT_NE(cutIn, nullptr);
    EXPECT_EQ(cutIn->getType(), CustomResultLayer::kTypeEvolution);
    // The cut-in holds the card the unit was before, 1001, while the store already has it as 1002.
    EXPECT_EQ(cutIn->getValue(), 1001);
    Unit* made = UnitManager::sharedInstance()->getUnitData(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getCardId(), 1002);
    // The level starts again at 1 after customising at 20.
    EXPECT_EQ(made->getLevel(), 1);
    // The recipe takes two of part 4001, which uses up all the account held.
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(4001), 0);
    std::vector<int> sounds = env.sounds();
    // Only the first and the last sound are fixed; whatever plays between them is left open.
    EXPECT_EQ(sounds.front(), 9005);
    EXPECT_EQ(sounds.back(), 9001);
}

// The gold the server's answers leave decides the button: a new account's 10,000, then 1,000 after a
// ten-draw of the gold lottery (the cost exactly), then none after one more draw.
TEST_F(UnitEvolutionSaleTest, TheCustomisationButtonFollowsTheGoldTheServerLeaves) {
    env.startServer();
    env.logIn();
    Unit* unit = GrowthEnvironment::heldUnit(1001, 20);
    ASSERT_NE(unit, nullptr);
    // A copy, since every login in the loop replaces the held units.
    const std::string id = unit->getUniqueId();
    struct Case {
        int draws;  // of the gold lottery (id 3) before the popup opens; 0: none
        int gold;
        bool enabled;
    };
    // The rows build on each other and must stay in this order: ten draws take 9,000 of the
    // 10,000, and the single draw takes the remaining 1,000.
    const Case cases[] = {{0, 10000, true}, {10, 1000, true}, {1, 0, false}};
    for (const Case& c : cases) {
        if (c.draws > 0) {
            picojson::value answer;
            // This draw is sent outside the game's own screens, so the stores still show the old
            // gold until the login below fetches the new balance.
            ASSERT_TRUE(env.request(1, "gachashop", R"({"gacha":{"id":3,"quantity":)" + std::to_string(c.draws) + "}}",
                                    answer))
                << answer.serialize();
            env.logIn();
        }
        EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), c.gold);
        UnitEvolutionLayer* e = lay(UnitEvolutionLayer::create(id));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getOkButton()->isEnabled(), c.enabled) << c.gold;
        EXPECT_EQ(e->getGoldText(), "所持ゴールド：" + std::to_string(c.gold));
        EXPECT_EQ(e->getMessage(), c.enabled ? "以下のパーツを消費してカスタマイズしますか"
                                             : "ゼルトゴールドが不足しているのでカスタマイズできません");
        // Removed so that popups from earlier rows do not pile up on the stage.
        e->removeFromParent();
    }
}

TEST_F(UnitEvolutionSaleTest, SaleAgainstTheLocalServerPaysAndARefusalKeepsThePopup) {
    env.startServer();
    env.logIn();
    Unit* spare = GrowthEnvironment::heldUnit(1001, 20);
    ASSERT_NE(spare, nullptr);
    std::string id = spare->getUniqueId();
    // Price, gold and count are read before any request, because the unit no longer exists once it
    // is sold.
    int price = spare->getSalePrice();
    int gold = CurrencyManager::sharedInstance()->getGoldQuantity();
    int count = UnitManager::sharedInstance()->getUnitCount();
    UnitListLayer* units = list(104);
    ASSERT_NE(units, nullptr);

    // The leader: the server refuses, the popup stays with its units.
    std::string leader = Player::sharedInstance()->getplayerCardId();
    UnitSellLayer* refused = UnitSellLayer::create({leader});
    ASSERT_NE(refused, nullptr);
    units->addChild(refused);
    refused->onSell();
    ASSERT_TRUE(env.answered());
    EXPECT_FALSE(env.dialogs.empty());
    // The very same popup must still be there, not a new one in its place.
    EXPECT_EQ(findIn<UnitSellLayer>(units), refused);
    EXPECT_NE(UnitManager::sharedInstance()->getUnitData(leader), nullptr);
    // Closed by hand, so that the later check for no sale popup speaks only of the second one.
    refused->onClose();
    env.app->stepFrame();

    UnitSellLayer* sale = UnitSellLayer::create({id});
    ASSERT_NE(sale, nullptr);
    units->addChild(sale);
    sale->onSell();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(findIn<UnitSellLayer>(units), nullptr);
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitData(id), nullptr);
    EXPECT_EQ(UnitManager::sharedInstance()->getUnitCount(), count - 1);
    // The gold was read before both attempts, so this also shows that the refused sale paid
    // nothing.
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), gold + price);
    // The list's own count must drop too: it refreshes itself from the replaced store while it
    // stays open.
    EXPECT_EQ(units->getUnitCount(), count - 1);
}

TEST_F(UnitEvolutionSaleTest, ProfileShowsTheTextsOrEmptyOnesAndTheNotFoundPicture) {
    UnitIntroductionLayer::Profile p = UnitIntroductionLayer::profileOf(1011);
    EXPECT_EQ(p.position, "第二小隊 突撃担当");
    EXPECT_EQ(p.profile, "コルタの記録。");
    EXPECT_FALSE(p.ability.empty());
    // An unknown card gives four empty texts and no failure, and its layer still opens with the
    // not-found picture.
    UnitIntroductionLayer::Profile none = UnitIntroductionLayer::profileOf(999999);
    EXPECT_TRUE(none.position.empty() && none.profile.empty() && none.ability.empty() && none.personality.empty());
    UnitIntroductionLayer* layer = lay(UnitIntroductionLayer::create(1011));
    ASSERT_NE(layer, nullptr);
    // The card id is padded to five digits in the file name, so 1011 becomes 01011.
    EXPECT_EQ(layer->getPicturePath(), "dlc/chara/picture/01011.png");
    // The index may be either of the two motions, the same pair that motionFor returns below.
    EXPECT_TRUE(layer->getAnimationIndex() == 12 || layer->getAnimationIndex() == 13);
    EXPECT_TRUE(growthtest::showsText(layer, "第二小隊 突撃担当"));
    UnitIntroductionLayer* missing = lay(UnitIntroductionLayer::create(999999));
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getPicturePath(), "dlc/thumbnail/not_found.png");
    EXPECT_EQ(UnitIntroductionLayer::motionFor(4), 13);
    EXPECT_EQ(UnitIntroductionLayer::motionFor(7), 12);
    // The preview is halved between 2 and 3; these two values pin both sides of that step.
    EXPECT_EQ(UnitIntroductionLayer::previewScale(2), 1.0f);
    EXPECT_EQ(UnitIntroductionLayer::previewScale(3), 0.5f);
    // A weak reference does not keep the layer alive, so finding it empty after the close shows
    // that nothing else still holds the layer.
    engine::WeakRef<UnitIntroductionLayer> weak(missing);
    missing->onClose();
    env.app->stepFrame();
    EXPECT_FALSE(weak.get());
}

}  // namespace
