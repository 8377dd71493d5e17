// The lottery screens drawn with OpenGL ES offscreen from the placeholder
// content pack, at a quarter of the 1280 by 720 display: the menu, a draw
// presentation and the results, kept as PNG files to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "Gacha/GachaMenuScene.h"
#include "Gacha/GachaResultScene.h"
#include "Gacha/GachaSfxScene.h"
#include "GachaTestSupport.h"
#include "Shop/PurchaseLayer.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"

namespace {

using gachatest::GachaEnvironment;
using hometest::findIn;

constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 360;

class NoGame : public engine::ApplicationDelegate {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

class GachaOffscreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::DesktopOptions options;
        options.offscreen = true;
        options.width = kFrameWidth;
        options.height = kFrameHeight;
        app = std::make_unique<engine::DesktopApp>(options);
        if (!app->init()) {
            error = app->lastError();
            app.reset();
            return;
        }
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(1280, 720,
                                                                                  engine::ResolutionPolicy::NO_BORDER);
        CurrencyManager::sharedInstance()->initWithJsonValue(hometest::parse(
            R"([{"id":"1","currency_id":1,"quantity":120},{"id":"2","currency_id":2,"quantity":34500},)"
            R"({"id":"3","currency_id":3,"quantity":40}])"));
    }
    void TearDown() override {
        app.reset();
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::getInstance()->clear();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app->runFrames(1);
    }
    std::vector<unsigned char> capture(const std::string& name) {
        app->captureNextFrame();
        app->runFrames(1);
        std::vector<unsigned char> rgba = app->lastFramePixels();
        std::string dir = std::string(ROBOLANE_BINARY_DIR) + "/gacha-test-files/";
        std::system(("mkdir -p '" + dir + "'").c_str());
        engine::writePngFile(dir + name, rgba, app->frameWidth(), app->frameHeight());
        return rgba;
    }
    int brightness(const std::vector<unsigned char>& rgba, float x, float y) const {
        engine::Vec2 p = misc::getScreenXY(x, y);
        int fx = static_cast<int>(p.x * kFrameWidth / 1280.0f);
        int fy = kFrameHeight - 1 - static_cast<int>(p.y * kFrameHeight / 720.0f);
        std::size_t i = (static_cast<std::size_t>(fy) * kFrameWidth + static_cast<std::size_t>(fx)) * 4;
        return rgba[i] + rgba[i + 1] + rgba[i + 2];
    }

    GachaEnvironment env{false};
    NoGame game;
    std::unique_ptr<engine::DesktopApp> app;
    std::string error;
};

TEST_F(GachaOffscreenTest, TheMenuShowsItsTabsLotteryAndDrawButtons) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Director::getInstance()->runWithScene(GachaMenuScene::createWithCurrencyTab(10003));
    frames(20);
    std::vector<unsigned char> shot = capture("menu.png");
    // A draw button and a tab are drawn over the background.
    EXPECT_NE(brightness(shot, 720, 295), brightness(shot, 5, 320));
    engine::Director::getInstance()->replaceScene(GachaMenuScene::create(true));
    frames(20);
    capture("menu-medal.png");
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

}  // namespace
