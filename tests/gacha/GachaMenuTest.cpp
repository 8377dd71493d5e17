// The lottery menu: tabs by category inside the design width, the lottery
// body with its price options, a closed category falling back to the first
// tab, and a draw posted to the local game server, whose real answer leads
// into the presentation; a refusal stays on the menu with its text.
#include <gtest/gtest.h>

#include "Gacha/GachaMenuScene.h"
#include "Gacha/GachaSfxScene.h"
#include "GachaTestSupport.h"
#include "Store.h"
#include "engine/sprite/Sprite.h"

namespace {

using gachatest::GachaEnvironment;
using hometest::findIn;

// Collects the tags in row order, which lets one comparison check which tabs exist, their order
// and that there are no extra ones. The cast is unchecked, so each element of the array must be a
// node.
std::vector<int> tabTags(GachaMenuLayer* menu) {
    std::vector<int> tags;
    for (engine::Ref* t : *menu->getTabs()) tags.push_back(static_cast<engine::Node*>(t)->getTag());
    return tags;
}

TEST(GachaMenu, TabsByCategoryFitTheDesignWidthAndTheLastTabIsRemembered) {
    GachaEnvironment env;
    // The remembered tab is static and outlives a menu, and a test too. It is set before the menu
    // is created because create(false) opens on it; a tab left by an earlier test would otherwise
    // decide the selection checked below.
    GachaMenuLayer::m_cachedLastTouchedIcon = GachaMenuLayer::kFirstLotteryTab;
    GachaMenuScene* scene = GachaMenuScene::create(false);
    env.run(scene);
    GachaMenuLayer* menu = scene->getLayer();
    // Open in December 2026: lotteries 1, 2, 3 and 7 (the first four by id), by category, then the medals.
    EXPECT_EQ(tabTags(menu), (std::vector<int>{10001, 10002, 10003, 10007, 3}));
    for (engine::Ref* t : *menu->getTabs()) {
        auto* tab = static_cast<engine::Sprite*>(t);
        // A tab's x is taken as its left edge, so adding the width gives the right one. The limit
        // is converted from design to screen units to match, with one unit of slack for rounding.
        float right = tab->getPosition().x + tab->getContentSize().width;
        EXPECT_LE(right, misc::getScreenX(950) + 1) << tab->getTag();
    }
    EXPECT_EQ(menu->getSelectedTab()->getTag(), 10001);
    EXPECT_EQ(menu->getSelectedTab()->getOpacity(), 255);

    // The gold lottery (category 3): one draw and ten draws.
    menu->onTouchedIcon(10003);
    // A tab's tag is 10000 plus the category, not the lottery's id: 10003 shows lottery 3 here,
    // but 10002 shows lottery 8 further down.
    EXPECT_EQ(RecordValues::textOf(menu->getCurrentGacha(), "id"), "3");
    ASSERT_EQ(menu->getGachaCosts()->count(), 2u);
    engine::Node* body = menu->getChildByTag(GachaMenuLayer::kBodyTag);
    // Price buttons are numbered from 10000 in the order of the costs. 10001 is a tab's tag as
    // well, so a button's tag has meaning only within the body.
    EXPECT_NE(GachaEnvironment::buttonTagged(body, 10000), nullptr);
    EXPECT_NE(GachaEnvironment::buttonTagged(body, 10001), nullptr);
    // The type comes from a price record, and the presentation scene later reports the same
    // number: 2 for gold, 1 for coins.
    EXPECT_EQ(GachaMenuLayer::gachaTypeOf(RecordValues::at(menu->getGachaCosts(), 0)), 2);
    // The coin lottery (category 2's open one, lottery 8) plays the coin presentation.
    menu->onTouchedIcon(10002);
    EXPECT_EQ(RecordValues::textOf(menu->getCurrentGacha(), "id"), "8");
    EXPECT_EQ(GachaMenuLayer::gachaTypeOf(RecordValues::at(menu->getGachaCosts(), 0)), 1);

    // Leaving on that tab and coming back through the footer reopens it.
    GachaMenuScene* again = GachaMenuScene::create(false);
    // This second menu is never run, so its tab must already be chosen during creation, from the
    // 10002 stored by the last touch.
    EXPECT_EQ(again->getLayer()->getSelectedTab()->getTag(), 10002);
    // The medal tab builds the two medal exchanges.
    GachaMenuScene* medal = GachaMenuScene::create(true);
    // Asking for the medals overrides the remembered 10002. Their tab has the plain tag 3, without
    // the 10000 offset.
    EXPECT_EQ(medal->getLayer()->getSelectedTab()->getTag(), 3);
    EXPECT_NE(medal->getLayer()->getChildByTag(GachaMenuLayer::kBodyTag), nullptr);
}

TEST(GachaMenu, AClosedCategoryOpensTheFirstTab) {
    GachaEnvironment env;
    GachaMenuScene* scene = GachaMenuScene::createWithCurrencyTab(10005);
    env.run(scene);
    // Category 5 has no tab in the row. Both the selected tab and the loaded lottery are checked,
    // since the two must fall back together.
    EXPECT_EQ(scene->getLayer()->getSelectedTab()->getTag(), 10001);
    EXPECT_EQ(RecordValues::textOf(scene->getLayer()->getCurrentGacha(), "id"), "1");
}

TEST(GachaMenu, TheTabRowStartsAt470AndMovesLeftToEndInside950) {
    EXPECT_FLOAT_EQ(GachaMenuLayer::tabX(0, 3, 128), 470);
    // Worked through for five tabs 128 wide: the last starts at 950 - 128 = 822, and with even
    // steps of 120 the first starts at 822 - 480 = 342. The step is smaller than the width, so
    // neighbours overlap by 8.
    EXPECT_FLOAT_EQ(GachaMenuLayer::tabX(4, 5, 128) + 128, 950);
    EXPECT_FLOAT_EQ(GachaMenuLayer::tabX(1, 5, 128) - GachaMenuLayer::tabX(0, 5, 128), 120);
}

TEST(GachaMenu, ADrawAcceptedByTheServerPlaysThePresentation) {
    GachaEnvironment env;
    env.startServerAndLogIn();
    GachaMenuScene* scene = GachaMenuScene::createWithCurrencyTab(10003);
    env.run(scene);
    GachaMenuLayer* menu = scene->getLayer();
    engine::Node* body = menu->getChildByTag(GachaMenuLayer::kBodyTag);
    // One draw for 1000 of the gold an account holds.
    int gold0 = CurrencyManager::sharedInstance()->getGoldQuantity();
    engine::ControlButton* gold = GachaEnvironment::buttonTagged(body, 10000);
    ASSERT_NE(gold, nullptr);
    // The tap only opens the confirmation, after a frame has run; the draw is posted once the
    // dialog is agreed to.
    env.tapNode(gold);
    env.app->stepFrame();
    DialogLayer* confirm = findIn<DialogLayer>(env.running());
    ASSERT_NE(confirm, nullptr);
    EXPECT_NE(confirm->getMessageLabel()->getString().find("ゴールド1000個を消費して"), std::string::npos);
    ASSERT_TRUE(env.agreeDialog());
    ASSERT_TRUE(env.answered());
    // The presentation may still be waiting as the next scene or may already be running, so either
    // one is accepted.
    engine::Scene* shown = GachaEnvironment::nextScene() ? GachaEnvironment::nextScene() : env.running();
    auto* next = dynamic_cast<GachaSfxScene*>(shown);
    ASSERT_NE(next, nullptr) << ApiManager::sharedInstance()->getPostGachashopErrorMessage();
    EXPECT_EQ(next->getLayer()->getType(), 2);
    ApiManager* api = ApiManager::sharedInstance();
    EXPECT_TRUE(api->getPostGachashopErrorMessage().empty());
    EXPECT_EQ(RecordValues::countOf(api->getPostGachashopGetInfo()), 1u);
    // This is the client's own count, so the accepted answer must also have updated the currency
    // manager.
    EXPECT_EQ(CurrencyManager::sharedInstance()->getGoldQuantity(), gold0 - 1000);
}

TEST(GachaMenu, ADrawTheServerRefusesShowsItsTextAndTheMenuStays) {
    GachaEnvironment env;
    env.startServerAndLogIn();
    GachaMenuScene* scene = GachaMenuScene::createWithCurrencyTab(10002);  // lottery 8: coins, none held
    env.run(scene);
    engine::Node* body = scene->getLayer()->getChildByTag(GachaMenuLayer::kBodyTag);
    engine::ControlButton* ten = GachaEnvironment::buttonTagged(body, 10001);
    ASSERT_NE(ten, nullptr);
    env.tapNode(ten);
    env.app->stepFrame();
    ASSERT_TRUE(env.agreeDialog());
    ASSERT_TRUE(env.answered());
    // With no scene queued and the same one still running, the refusal has not led into a
    // presentation.
    EXPECT_EQ(GachaEnvironment::nextScene(), nullptr);
    EXPECT_EQ(env.running(), scene);
    EXPECT_EQ(ApiManager::sharedInstance()->getPostGachashopErrorMessage(), "通貨が不足しています");
    DialogLayer* error = findIn<DialogLayer>(env.running());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->getMessageLabel()->getString(), "通貨が不足しています");
}

// The stored document of the only player of the test's server, edited by `edit`.
void editPlayer(GachaEnvironment& env, const std::function<void(picojson::object&)>& edit) {
    robolane_server::Store store;
    std::string error;
    ASSERT_TRUE(store.open(env.dataDir + "server-state.db", error)) << error;
    // The edit goes to the first id, so the store must hold exactly one account. A failed ASSERT
    // here leaves only this helper; the calling test carries on.
    std::vector<int64_t> ids = store.playerIds();
    ASSERT_EQ(ids.size(), 1u);
    robolane_server::Json doc;
    ASSERT_TRUE(store.loadPlayer(ids[0], doc));
    edit(doc.get<picojson::object>());
    ASSERT_TRUE(store.savePlayer(ids[0], doc));
    store.close();
}

TEST(GachaMenu, EveryCurrencyOfTheOpenLotteriesPaysItsDraw) {
    GachaEnvironment env;
    env.startServerAndLogIn();
    // Ten coins bought earlier.
    editPlayer(env, [](picojson::object& doc) {
        // Changes an existing row and adds none. If the account had no row for currency 1, the
        // check for 10 coins below would fail.
        for (picojson::value& row : doc["currencies"].get<picojson::array>())
            if (row.get("currency_id").get<double>() == 1) row.get<picojson::object>()["quantity"] = picojson::value(10.0);
    });
    struct Draw {
        int tab;         // lottery tab
        const char* ask; // the confirmation names the price
    } draws[] = {{10001, "フレンドポイント200"}, {10003, "ゴールド1000"}, {10007, "ゼルトコイン5"}};
    int64_t friendPoints = 0, coins = 0, gold = 0;
    // Reads the server's stored amounts, not the client's, through an edit that changes nothing.
    // Friend points are a field of the player document, while coins and gold are currency rows.
    auto holdings = [&] {
        editPlayer(env, [&](picojson::object& doc) {
            friendPoints = static_cast<int64_t>(doc["friend_point"].get<double>());
            for (picojson::value& row : doc["currencies"].get<picojson::array>()) {
                int id = static_cast<int>(row.get("currency_id").get<double>());
                auto quantity = static_cast<int64_t>(row.get("quantity").get<double>());
                if (id == 1) coins = quantity;
                if (id == 2) gold = quantity;
            }
        });
    };
    holdings();
    ASSERT_EQ(coins, 10);
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.tab);
        // Each round starts from the amounts read at the end of the previous one, so every draw is
        // measured alone.
        int64_t friendBefore = friendPoints, coinsBefore = coins, goldBefore = gold;
        GachaMenuScene* scene = GachaMenuScene::createWithCurrencyTab(d.tab);
        env.run(scene);
        engine::Node* body = scene->getLayer()->getChildByTag(GachaMenuLayer::kBodyTag);
        engine::ControlButton* one = GachaEnvironment::buttonTagged(body, 10000);
        ASSERT_NE(one, nullptr);
        env.tapNode(one);
        env.app->stepFrame();
        DialogLayer* confirm = findIn<DialogLayer>(env.running());
        ASSERT_NE(confirm, nullptr);
        EXPECT_NE(confirm->getMessageLabel()->getString().find(d.ask), std::string::npos)
            << confirm->getMessageLabel()->getString();
        ASSERT_TRUE(env.agreeDialog());
        ASSERT_TRUE(env.answered());
        EXPECT_EQ(ApiManager::sharedInstance()->getPostGachashopErrorMessage(), "");
        EXPECT_NE(dynamic_cast<GachaSfxScene*>(GachaEnvironment::nextScene() ? GachaEnvironment::nextScene()
                                                                             : env.running()),
                  nullptr);
        // Gives a queued presentation a frame before the next round runs a new menu.
        env.app->stepFrame();
        holdings();
        // All three differences are checked in each round, so a charge to the wrong currency fails
        // too: tab 10003 must give 0, 1000 and 0.
        EXPECT_EQ(friendBefore - friendPoints, d.tab == 10001 ? 200 : 0);
        EXPECT_EQ(goldBefore - gold, d.tab == 10003 ? 1000 : 0);
        EXPECT_EQ(coinsBefore - coins, d.tab == 10007 ? 5 : 0);
    }
}

}  // namespace
