// The lottery screens drawn with OpenGL ES offscreen from the placeholder
// content pack, at a quarter of the 1280 by 720 display: the menu, a draw
// presentation and the results, kept as PNG files to look at.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "Gacha/GachaMenuScene.h"
#include "Gacha/GachaResultScene.h"
#include "Gacha/GachaSfxScene.h"
#include "GachaTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "Shop/MedalSfxLayer.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchasePopup.h"
#include "Shop/PurchaseList.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"

namespace {

using gachatest::GachaEnvironment;
using hometest::findIn;

class GachaOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    GachaOffscreenTest() : OffscreenScreenTest("gacha-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        CurrencyManager::sharedInstance()->initWithJsonValue(hometest::parse(
            R"([{"id":"1","currency_id":1,"quantity":120},{"id":"2","currency_id":2,"quantity":34500},)"
            R"({"id":"3","currency_id":3,"quantity":40}])"));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->runFrames(1);
    }

    GachaEnvironment env{false};
};

TEST_F(GachaOffscreenTest, TheMenuShowsItsTabsLotteryAndDrawButtons) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Director::getInstance()->runWithScene(GachaMenuScene::createWithCurrencyTab(10003));
    frames(20);
    std::vector<unsigned char> shot = capture("menu.png");
    // A draw button and a tab are drawn over the background.
    EXPECT_NE(brightness(shot, 720, 295), brightness(shot, 5, 320));
    // The lottery's name on its campaign layer, drawn inside the display.
    engine::LabelTTF* name = labelShowing(engine::Director::getInstance()->getRunningScene(), "記念ガチャ");
    ASSERT_NE(name, nullptr);
    EXPECT_GT(inkIn(shot, name), 0.04);
    EXPECT_GE(displayBox(name).getMinY(), 0.0f);
    EXPECT_LE(displayBox(name).getMaxY(), 720.0f);
    engine::Director::getInstance()->replaceScene(GachaMenuScene::create(true));
    frames(20);
    shot = capture("menu-medal.png");
    // Each row of the two-thing article names both things.
    engine::LabelTTF* row = labelShowing(engine::Director::getInstance()->getRunningScene(), "赤の装甲片 ×5、コアフレーム ×1");
    ASSERT_NE(row, nullptr);
    EXPECT_GT(inkIn(shot, row), 0.04);
}

TEST_F(GachaOffscreenTest, APresentationAndTheResults) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    GachaSfxJudge::setRandomSource([] { return 90u; });
    GachaSfxScene* sfx = GachaSfxScene::create(1);
    engine::Director::getInstance()->runWithScene(sfx);
    frames(10);
    capture("presentation-tap.png");
    sfx->getLayer()->onPushedStart(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE);
    frames(60);
    capture("presentation-machine.png");

    engine::Array* results = engine::Array::create();
    for (int card : {1011, 1021, 1031}) {
        engine::Dictionary* e = engine::Dictionary::create();
        e->setObject(engine::Integer::create(card), "card_id");
        e->setObject(engine::String::create(DbUtilities::sharedInstance()->convertThingToName("Card", card)), "name");
        e->setObject(engine::Integer::create(card == 1021 ? 2 : 1), "num");
        e->setObject(engine::Integer::create(3), "rarity");
        e->setObject(engine::Bool::create(card != 1021), "is_new");
        e->setObject(engine::Bool::create(card == 1021), "is_show_old");
        for (const char* k : {"vigility_count", "max_level", "vq_bonus", "max_weapon_count", "max_chip_count"}) {
            e->setObject(engine::Integer::create(card == 1021 ? 2 : 0), std::string("new_") + k);
            e->setObject(engine::Integer::create(1), std::string("old_") + k);
        }
        results->addObject(e);
    }
    engine::Director::getInstance()->replaceScene(GachaResultScene::create(results));
    frames(20);
    capture("results.png");
}

TEST_F(GachaOffscreenTest, TheCoinShop) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    Player::sharedInstance()->initWithJson(hometest::parse(R"({"playerpaymentage_limit":{"amount":4000}})"));
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    frames(2);
    PurchaseLayer::show();
    frames(20);
    capture("coin-shop.png");
}

// The others menu's shop: its coin tab above the item list, in the band
// under the header, drawn where a player can see and tap it.
TEST_F(GachaOffscreenTest, TheShopListShowsItsCoinTab) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    Player::sharedInstance()->initWithJson(hometest::parse(R"({"playerpaymentage_limit":{"amount":4000}})"));
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    frames(2);
    PurchaseList* list = PurchaseList::create();
    ASSERT_NE(list, nullptr);
    scene->addChild(list, 100);
    frames(20);
    std::vector<unsigned char> shot = capture("shop-list.png");
    auto* tab = list->getChildByTag(PurchaseList::kCoinTabTag);
    ASSERT_NE(tab, nullptr);
    EXPECT_TRUE(tab->isVisible());
    // The tab's centre shows its picture, not the background beside it.
    EXPECT_NE(brightness(shot, 200, 530), brightness(shot, 480, 530));
}

// The medal effect's unit with its stars in a row under it, and the purchase popup with its invisible close
// spot over the window's own close button.
TEST_F(GachaOffscreenTest, TheMedalEffectsStarsAndThePurchasePopup) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    frames(2);
    MedalSfxLayer* effect = MedalSfxLayer::show(1021, nullptr, nullptr, true);  // a new unit of three stars
    ASSERT_NE(effect, nullptr);
    std::vector<engine::Node*> stars;
    // Past the flash and the picture's brightening, to the name, the stars and the badge.
    for (int frame = 0; frame < 600 && stars.empty(); ++frame) {
        frames(1);
        for (engine::Node* child : effect->getChildren())
            if (child->getTag() == MedalSfxLayer::kStarTag) stars.push_back(child);
    }
    frames(2);
    std::vector<unsigned char> shot = capture("medal-effect.png");
    ASSERT_EQ(stars.size(), 3u);
    for (std::size_t i = 0; i < stars.size(); ++i) {
        EXPECT_GT(inkIn(shot, stars[i]), 0.2) << i;
        if (i) EXPECT_FALSE(displayBox(stars[i]).intersectsRect(displayBox(stars[i - 1]))) << i;
    }
    // The middle star stands at the row's centre, design x 580 without the border.
    EXPECT_NEAR(stars[1]->getPositionX(), misc::getScreenXyIgnoredBorder(580, 100).x, 0.01f);
    effect->close();
    frames(2);

    PurchasePopup* popup = PurchasePopup::create(kPurchaseTypeStorm);
    ASSERT_NE(popup, nullptr);
    scene->addChild(popup, 100);
    frames(5);
    shot = capture("purchase-popup.png");
    ASSERT_NE(popup->getCloseSpot(), nullptr);
    EXPECT_EQ(popup->getCloseSpot()->getOpacity(), 0);
    DialogLayer* dialog = findIn<DialogLayer>(scene);
    ASSERT_NE(dialog, nullptr);
    // The spot lies in the window's top-right corner, where the window's own close button is drawn.
    engine::Rect window = displayBox(dialog->getWindow());
    engine::Rect spot = displayBox(popup->getCloseSpot());
    EXPECT_TRUE(window.containsPoint(engine::Vec2(spot.getMidX(), spot.getMidY())));
    EXPECT_GT(spot.getMidX(), window.getMidX());
    EXPECT_GT(spot.getMidY(), window.getMidY());
    EXPECT_GT(inkIn(shot, spot), 0.04);
    EXPECT_NE(labelShowing(scene, "1個"), nullptr);
}

}  // namespace
