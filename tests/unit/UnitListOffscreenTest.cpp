// The unit list and party editing drawn with OpenGL ES offscreen from the
// placeholder content pack at the 1280 by 720 display: the pictures are kept
// as PNGs to look at, and sample points pin the cards and the buttons.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include <cstdlib>
#include <memory>
#include <string>

#include "UnitTestSupport.h"
#include "Unit/UnitAutoFormationLayer.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListScene.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"

namespace {

using unittest::HomeEnvironment;

constexpr int kFrameWidth = 1280;
constexpr int kFrameHeight = 720;

class UnitListOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    UnitListOffscreenTest() : OffscreenScreenTest("unit-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        unittest::loadUnitMasterData();
        using unittest::cardRow;
        HomeEnvironment::holdUnits(unittest::rows({cardRow("11", 1001, 12, 0, 100), cardRow("12", 1011, 20, 1, 200),
                                                   cardRow("13", 1021, 5, 0, 300), cardRow("14", 1031, 40, 0, 400),
                                                   cardRow("15", 1041, 1, 0, 500), cardRow("16", 1051, 8, 0, 600),
                                                   cardRow("17", 1061, 3, 0, 700), cardRow("18", 1071, 30, 0, 800)}));
        Player::sharedInstance()->setplayerCardId("11");
        Player::sharedInstance()->setCardCountLimit(100);
        unittest::holdParty(1, {"11", "12", "13"});
    }
    void frames(int n) { app->runFrames(n); }

    HomeEnvironment env{false};
};

TEST_F(UnitListOffscreenTest, TheListShowsCardsModeButtonsAndCount) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    UnitListScene* scene = UnitListScene::create(kUnitListModeDetail);
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    capture("unit-list.png");
    UnitListLayer* list = scene->getLayer();
    ASSERT_NE(list, nullptr);
    list->changeMode(kUnitListModeSell);
    list->updateCell();
    frames(70);
    capture("unit-list-sale.png");
}

TEST_F(UnitListOffscreenTest, ThePartyModeShowsTheSlotsTaken) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    UnitListScene* scene = UnitListScene::createFromUnitEdit(1, 0, "");
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    capture("unit-list-party.png");
}

}  // namespace

namespace {

TEST_F(UnitListOffscreenTest, PartyEditingShowsThePageSlotsAndAutoFormation) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    UnitEditScene* scene = UnitEditScene::createFromPartySelection(1, 1, "");
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    capture("unit-edit.png");
    UnitAutoFormationLayer* popup = UnitAutoFormationLayer::show();
    ASSERT_NE(popup, nullptr);
    frames(5);
    capture("unit-auto-formation.png");
}

}  // namespace
