// Both medal exchanges of the lottery menu's medal tab against the local game
// server: a unit for medals with its card dialog, the medal effect and the
// closing dialog; a refusal for too few medals; an item for medals. The
// server charges the medals and grants the things; the stores take its answer.
#include <gtest/gtest.h>

#include "Data/CurrencyManager.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/RecordValues.h"
#include "Data/UnitManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Gacha/GachaMenuScene.h"
#include "GachaTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Shop/MedalItemShopLayer.h"
#include "Shop/MedalSfxLayer.h"
#include "Shop/MedalUnitShopLayer.h"
#include "engine/ui/ControlButton.h"

namespace {

using gachatest::GachaEnvironment;
using hometest::findIn;

class MedalShopTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.startServerAndLogIn();
        GachaMenuScene* scene = GachaMenuScene::create(true);
        env.run(scene);
        units = findIn<MedalUnitShopLayer>(env.running());
        items = findIn<MedalItemShopLayer>(env.running());
        ASSERT_NE(units, nullptr);
        ASSERT_NE(items, nullptr);
    }
    std::string dialogText() {
        DialogLayer* dialog = findIn<DialogLayer>(env.running());
        return dialog && dialog->getMessageLabel() ? dialog->getMessageLabel()->getString() : std::string();
    }
    // Closes the dialog on top with its first button.
    void closeDialog() { ASSERT_TRUE(env.agreeDialog()); }
    int medals() const { return CurrencyManager::sharedInstance()->getMedalQuantity(); }
    void tapScreen() {
        static int id = 1;
        engine::Vec2 centre = misc::getScreenXY(480, 320);
        env.app->touchBegan(++id, centre);
        env.app->touchEnded(id, centre);
        env.app->stepFrame();
    }
    // Exchanges the unit article and closes its effect and the get dialog.
    void exchangeUnit() {
        units->onPushedExchange(units->getExchangeButton(), engine::ControlEvent::TOUCH_UP_INSIDE);
        env.app->stepFrame();
        closeDialog();
        ASSERT_TRUE(env.answered());
        env.app->runFor(3.0f);
        if (findIn<MedalSfxLayer>(env.running())) tapScreen();
        if (findIn<MedalSfxLayer>(env.running())) tapScreen();
        closeDialog();
    }

    GachaEnvironment env;
    MedalUnitShopLayer* units = nullptr;
    MedalItemShopLayer* items = nullptr;
};

TEST_F(MedalShopTest, AUnitForMedalsShowsItsCardPaysAndEndsWithTheGetDialog) {
    // The one unit article on sale: card 1001 for 100 medals; a new account holds 1001 at rank 0 and 300 medals.
    ASSERT_EQ(units->getBannerArticles().size(), 1u);
    EXPECT_EQ(units->getPriceLabel()->getString(), "必要数:100");
    ASSERT_TRUE(units->isExchangeable());
    EXPECT_EQ(medals(), 300);
    UnitTemplate* card = UnitTemplateManager::sharedInstance()->getUnitTemplate(1001);
    ASSERT_NE(card, nullptr);

    units->onPushedExchange(units->getExchangeButton(), engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    DialogLayer* confirm = findIn<DialogLayer>(env.running());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(units->getDialogCardId(), 1001);
    EXPECT_TRUE(gachatest::showsText(confirm, "メダル100枚と交換しますか？"));
    EXPECT_TRUE(gachatest::showsText(confirm, card->getName()));
    EXPECT_TRUE(gachatest::showsText(confirm, "攻撃力"));
    auto ranks = [] {
        int copies = 0, total = 0;
        for (const auto& entry : UnitManager::sharedInstance()->getUnitList()) {
            Unit* u = entry.second;
            if (u && u->getCardId() == 1001) {
                ++copies;
                total += u->getVigilityCount();
            }
        }
        return std::make_pair(copies, total);
    };
    const auto before = ranks();
    ASSERT_GT(before.first, 0);
    closeDialog();  // agree
    ASSERT_TRUE(env.answered());
    EXPECT_TRUE(ApiManager::sharedInstance()->getPostRareshopErrorMessage().empty())
        << ApiManager::sharedInstance()->getPostRareshopErrorMessage();
    EXPECT_EQ(medals(), 200);

    // The medal effect over the screen; its end brings the get dialog.
    MedalSfxLayer* effect = findIn<MedalSfxLayer>(env.running());
    ASSERT_NE(effect, nullptr);
    engine::WeakRef<MedalSfxLayer> weak(effect);
    // A held unit is ranked up by the server (no further copy), and the rank-up effect plays.
    EXPECT_FALSE(effect->isNewUnit());
    EXPECT_EQ(ranks().first, before.first);
    EXPECT_EQ(ranks().second, before.second + 1);
    env.app->runFor(3.0f);
    ASSERT_TRUE(weak.get()) << "the unit-get effect stays until a tap";
    tapScreen();  // ends the flash if it still runs
    tapScreen();
    EXPECT_FALSE(weak.get());
    char expected[256];
    std::snprintf(expected, sizeof expected, "%s(☆%d)を獲得しました", card->getName().c_str(), card->getRarity());
    EXPECT_EQ(dialogText(), expected);
}

TEST_F(MedalShopTest, TooFewMedalsShowTheServersTextAndChangeNothing) {
    // Two exchanges leave 100 medals; the item article of 10 medals x 5 is one article.
    int cubes = ItemManager::sharedInstance()->getQuantity(4001);
    ASSERT_NE(items->getArticles(), nullptr);
    ASSERT_GE(items->getArticles()->count(), 1u);
    engine::ControlButton* first = GachaEnvironment::buttonTagged(items, MedalItemShopLayer::kButtonTagBase);
    ASSERT_NE(first, nullptr);
    items->onPushedBuyItem(first, engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    EXPECT_NE(dialogText().find("交換してもよろしいですか?"), std::string::npos) << dialogText();
    closeDialog();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(medals(), 290);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(4001), cubes + 5);
    closeDialog();  // the receipt

    exchangeUnit();
    exchangeUnit();
    EXPECT_EQ(medals(), 90);
    units->onPushedExchange(units->getExchangeButton(), engine::ControlEvent::TOUCH_UP_INSIDE);
    env.app->stepFrame();
    closeDialog();
    ASSERT_TRUE(env.answered());
    std::string refusal = ApiManager::sharedInstance()->getPostRareshopErrorMessage();
    EXPECT_FALSE(refusal.empty());
    EXPECT_EQ(dialogText(), refusal);
    EXPECT_EQ(medals(), 90);
    EXPECT_EQ(findIn<MedalSfxLayer>(env.running()), nullptr);
}

// An article of two things has a row for each; either row names both, and the exchange through the second
// row gives what it named: 4001 x5 and 4006 x1 for 10 medals.
TEST_F(MedalShopTest, EachRowOfAnArticleNamesEveryThingTheExchangeGives) {
    const std::string both = ItemTemplateManager::sharedInstance()->getName(4001) + " ×5\n" +
                             ItemTemplateManager::sharedInstance()->getName(4006) + " ×1";
    std::vector<int> rows;
    for (unsigned i = 0; i < items->getArticles()->count(); ++i)
        if (RecordValues::intOf(RecordValues::at(items->getArticles(), i), "rareshoparticle_id") == 1)
            rows.push_back(static_cast<int>(i));
    ASSERT_EQ(rows.size(), 2u);
    for (int row : rows) {
        EXPECT_EQ(items->articleText(static_cast<unsigned>(row), "\n"), both);
        engine::ControlButton* button = GachaEnvironment::buttonTagged(items, MedalItemShopLayer::kButtonTagBase + row);
        ASSERT_NE(button, nullptr);
        items->onPushedBuyItem(button, engine::ControlEvent::TOUCH_UP_INSIDE);
        env.app->stepFrame();
        EXPECT_EQ(dialogText(), both + "と\n交換してもよろしいですか?");
        if (row != rows.back()) {
            DialogLayer* dialog = findIn<DialogLayer>(env.running());
            ASSERT_NE(dialog, nullptr);
            dialog->onDisagreeButtonClick();
            env.app->stepFrame();
        }
    }
    int cubes = ItemManager::sharedInstance()->getQuantity(4001);
    int parts = ItemManager::sharedInstance()->getQuantity(4006);
    closeDialog();
    ASSERT_TRUE(env.answered());
    EXPECT_EQ(medals(), 290);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(4001), cubes + 5);
    EXPECT_EQ(ItemManager::sharedInstance()->getQuantity(4006), parts + 1);
}

// The effect's stars: one per rarity point in a row centred at design x 580 (60 apart), at design y 100, both
// measured without the display's border.
TEST(MedalEffect, TheStarsStandInARowByTheUnitsRarity) {
    GachaEnvironment env;
    env.stage();
    for (int card : {1001, 1021, 1033}) {
        SCOPED_TRACE(card);
        UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(card);
        ASSERT_NE(tpl, nullptr);
        const int rarity = tpl->getRarity();
        MedalSfxLayer* effect = MedalSfxLayer::show(card);
        ASSERT_NE(effect, nullptr);
        effect->playgetAnimetion();
        std::vector<engine::Vec2> stars;
        for (engine::Node* child : effect->getChildren())
            if (child->getTag() == MedalSfxLayer::kStarTag) stars.push_back(child->getPosition());
        ASSERT_EQ(static_cast<int>(stars.size()), rarity);
        for (int i = 0; i < rarity; ++i) {
            engine::Vec2 want = misc::getScreenXyIgnoredBorder(-30.0f * (rarity - 1) + 60.0f * i + 580.0f, 100);
            EXPECT_FLOAT_EQ(stars[i].x, want.x) << i;
            EXPECT_FLOAT_EQ(stars[i].y, want.y) << i;
        }
        effect->removeFromParentAndCleanup(true);
    }
}

}  // namespace
