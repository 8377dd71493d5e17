// The unit detail with its element radar and a growth cut-in, drawn with
// OpenGL ES offscreen from the placeholder content pack at a quarter of the
// 1280 by 720 display: the pictures are kept as PNGs to look at, and sample
// points pin the radar, the windows and the cut-in's picture.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Data/DeckManager.h"
#include "GrowthTestSupport.h"
#include "Unit/CustomResultLayer.h"
#include "Unit/UnitDetailLayer.h"
#include "Unit/UnitEvolutionLayer.h"
#include "Unit/UnitIntroductionLayer.h"
#include "Unit/UnitReinforceLayer.h"
#include "Unit/UnitSellLayer.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"
#include "engine/sprite/Sprite.h"

namespace {

using growthtest::GrowthEnvironment;

// Every picture test starts from this fixture. The base class opens the offscreen display, and
// SetUp then puts one locked unit, its leader setting and two deck rows into the shared managers.
// Those managers are singletons, so a test that needs other holdings replaces them through
// GrowthEnvironment before it builds a layer.
class GrowthOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    GrowthOffscreenTest() : OffscreenScreenTest("unit-detail-test-files") {}
    void SetUp() override {
        // With no display there is nothing to prepare. Each test looks at app first and skips with
        // the error text, so a machine without OpenGL ES reports a skip and not a failure.
        if (!openOffscreen()) return;
        GrowthEnvironment::holdUnits(R"([{"id":"11","card_id":1011,"level":12,"skill_level":2,"lock":1}])");
        Player::sharedInstance()->setplayerCardId("11");
        // The same unit stands in deck 1 at place 1 and in deck 2 at place 3, so the detail is
        // drawn for a unit that is leader, locked and in two decks at once.
        DeckManager::sharedInstance()->initWithArray(DeckManager::jsonToCcarray(
            growthtest::parse(R"([{"deck_no":1,"no":1,"playercard_id":"11"},{"deck_no":2,"no":3,"playercard_id":"11"}])")));
    }
    engine::Layer* stage() {
        engine::Scene* scene = engine::Scene::create();
        engine::Layer* layer = engine::Layer::create();
        scene->addChild(layer);
        engine::Director::getInstance()->runWithScene(scene);
        return layer;
    }

    // False asks for an environment that is not headless. As a member it is built before SetUp
    // runs, so the master data is loaded by the time units are held.
    GrowthEnvironment env{false};
};

TEST_F(GrowthOffscreenTest, TheDetailShowsItsWindowsAndTheElementRadar) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Layer* layer = stage();
    UnitDetailLayer* detail = UnitDetailLayer::create("11", 0);
    ASSERT_NE(detail, nullptr);
    layer->addChild(detail);
    app->runFrames(5);
    capture("unit-detail-stats.png");

    engine::Node* tab = detail->getTabArea()->getChildByTag(UnitDetailLayer::kTabElements);
    ASSERT_NE(tab, nullptr);
    const engine::Size& size = tab->getContentSize();
    // The middle of the tab is worked out in its own space and then converted, so the tap follows
    // the tab if the layout moves.
    engine::Vec2 at = tab->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    engine::TouchDispatcher* touches = engine::Director::getInstance()->getTouchDispatcher();
    // A tap is a begin and an end with the same touch id at the same point.
    touches->touchBegan(0, at);
    touches->touchEnded(0, at);
    app->runFrames(3);
    // This stops the test before any pixel is read if the tap did not switch tabs; otherwise the
    // colours below would be sampled from the wrong page.
    ASSERT_EQ(detail->getOpenTab(), UnitDetailLayer::kTabElements);
    std::vector<unsigned char> shot = capture("unit-detail-radar.png");

    // Inside the polygon the cyan fill lies over the radar picture: more green and blue than red.
    const std::vector<engine::Vec2>& radar = detail->getRadarVertices();
    // One corner for each element; indexes 0, 2 and 3 are read below.
    ASSERT_EQ(radar.size(), 5u);
    engine::Node* square = nullptr;
    // The radar square has no tag to look up here, so it is recognised by being exactly half as
    // wide as the tab area. The comparison is exact and the last match wins: a change to that
    // proportion, or another child of the same width, affects this search.
    for (engine::Node* c : detail->getTabArea()->getChildren())
        if (c->getContentSize().width == detail->getTabArea()->getContentSize().width * 0.5f) square = c;
    ASSERT_NE(square, nullptr);
    // The mean of the top corner and the two bottom ones falls well inside the fill, away from its
    // outline. With equal rates of 100 on a 220 square those corners are (0, 25.2), (16.52,
    // -25.48) and (-16.52, -25.48) from the centre, which gives about (0, -8.6).
    engine::Vec2 inside = square->convertToWorldSpace((radar[0] + radar[2] + radar[3]) * (1.0f / 3.0f));
    const unsigned char* p = pixel(shot, inside);
    // The margin of 20 rules out a neutral colour: a grey of 128, 128, 128 would need a green
    // above 148 to pass.
    EXPECT_GT(p[1], p[0] + 20) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
    EXPECT_GT(p[2], p[0] + 20);
}

TEST_F(GrowthOffscreenTest, ALevelTrainingCutInShowsThePictureOverTheScreen) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    engine::Layer* layer = stage();
    engine::Sprite* picture = misc::createUnitSprite(1011);
    ASSERT_NE(picture, nullptr);
    CustomResultLayer* cutIn = CustomResultLayer::create_Unit_ReinForce(picture, 12, 20, "コルタ・ランサー");
    ASSERT_NE(cutIn, nullptr);
    layer->addChild(cutIn, 0, CustomResultLayer::kTag);
    app->runFrames(50);  // past the picture's slide-in and the flash
    std::vector<unsigned char> shot = capture("growth-effect.png");
    EXPECT_TRUE(cutIn->isSkipEnabled());
    // The picture sits at the centre; the corner shows the dimmed backdrop.
    const unsigned char* centre = pixel(shot, engine::Vec2(640, 400));
    const unsigned char* corner = pixel(shot, engine::Vec2(20, 700));
    // Only the summed brightness of the two points is compared, so the artwork can change without
    // a new expected colour.
    int c = centre[0] + centre[1] + centre[2], k = corner[0] + corner[1] + corner[2];
    EXPECT_NE(c, k);
}

TEST_F(GrowthOffscreenTest, TheTrainingCustomisationAndSalePopupsAreDrawn) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // These two units replace the one from SetUp. Unit 1, at level 20, serves skill training and
    // customisation, unit 2 serves level training, and the sale takes both.
    GrowthEnvironment::holdUnits(R"([{"id":"1","card_id":1001,"level":20,"skill_level":2},)"
                                 R"({"id":"2","card_id":1011,"level":7,"skill_level":1}])");
    // Item 4006 is listed with a quantity of 0, which leaves the customisation one part short and
    // brings up its parts message.
    GrowthEnvironment::holdItems(R"([{"id":"a","item_id":4001,"quantity":2},{"id":"b","item_id":4006,"quantity":0}])");
    struct Shot {
        const char* file;
        int gold;
        // A function and not a ready layer, because the popup has to be built inside the loop,
        // after the gold is held and a new scene is running.
        std::function<engine::Layer*()> make;
        std::vector<std::string> texts;  // each drawn, inside the display
    };
    const Shot shots[] = {
        {"unit-training.png", 34500,
         [] {
             UnitReinforceLayer* t = UnitReinforceLayer::create("2", UnitReinforceLayer::kModeLevel, 0);
             if (t) {
                 // Plus is pressed twice before the popup is returned, so the picture shows a
                 // choice under way. A null from create skips this and is caught by the assertion
                 // in the loop.
                 t->onPlus();
                 t->onPlus();
             }
             return static_cast<engine::Layer*>(t);
         },
         {"ゼルトゴールドを消費してチューニングできます"}},
        {"unit-skill-training.png", 34500, [] { return static_cast<engine::Layer*>(UnitReinforceLayer::create("1", 101, 0)); },
         {"スキルストーンを消費してチューニングできます"}},
        // A part short: the parts message; the gold cost and what is held beside the levels.
        {"unit-customisation.png", 34500, [] { return static_cast<engine::Layer*>(UnitEvolutionLayer::create("1")); },
         {"カスタムパーツが不足しているのでカスタマイズできません", "現在のレベル　：20", "消費ゴールド：1000",
          "所持ゴールド：34500"}},
        {"unit-sale.png", 34500, [] { return static_cast<engine::Layer*>(UnitSellLayer::create({"1", "2"})); },
         {"2体のユニットを売却して"}},
        {"unit-profile.png", 34500, [] { return static_cast<engine::Layer*>(UnitIntroductionLayer::create(1011)); },
         {"コルタ・ランサー"}},
    };
    for (const Shot& s : shots) {
        GrowthEnvironment::holdGold(s.gold, 120);
        engine::Layer* layer = stage();
        engine::Layer* popup = s.make();
        ASSERT_NE(popup, nullptr) << s.file;
        layer->addChild(popup);
        app->runFrames(3);
        std::vector<unsigned char> shot = capture(s.file);
        for (const std::string& text : s.texts) {
            engine::LabelTTF* label = labelShowing(popup, text);
            ASSERT_NE(label, nullptr) << s.file << ": " << text;
            engine::Rect box = displayBox(label);
            // The whole box of the label must lie within 1280 by 720, so text running off an edge
            // fails even when part of it can be seen.
            EXPECT_TRUE(box.getMinX() >= 0 && box.getMaxX() <= 1280 && box.getMinY() >= 0 && box.getMaxY() <= 720)
                << s.file << ": " << text;
            // Finding the label in the tree does not prove that it can be seen, so the picture
            // itself is measured over the label's area.
            EXPECT_GT(inkIn(shot, label), 0.04) << s.file << ": " << text << " is not drawn";
        }
    }

    // The gold short of the cost with every part held: the gold message, the held gold in red, the button grey.
    GrowthEnvironment::holdItems(R"([{"id":"a","item_id":4001,"quantity":2},{"id":"b","item_id":4006,"quantity":1}])");
    // 500 is below the cost of 1000 that the table above expects for this unit. Its level and
    // parts now suffice, so gold is the one thing lacking.
    GrowthEnvironment::holdGold(500, 0);
    engine::Layer* layer = stage();
    UnitEvolutionLayer* popup = UnitEvolutionLayer::create("1");
    ASSERT_NE(popup, nullptr);
    layer->addChild(popup);
    app->runFrames(3);
    std::vector<unsigned char> shot = capture("unit-customisation-gold-short.png");
    engine::LabelTTF* message = labelShowing(popup, "ゼルトゴールドが不足しているのでカスタマイズできません");
    ASSERT_NE(message, nullptr);
    EXPECT_GT(inkIn(shot, message), 0.04);
    engine::LabelTTF* held = labelShowing(popup, "所持ゴールド：500");
    ASSERT_NE(held, nullptr);
    // Green alone tells red from white here, since white would have 255 in that channel.
    EXPECT_EQ(held->getColor().g, 0) << "red";
    EXPECT_GT(inkIn(shot, held), 0.04);
    EXPECT_FALSE(popup->getOkButton()->isEnabled());
}

}  // namespace
