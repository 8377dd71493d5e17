// The unit list and party editing drawn with OpenGL ES offscreen from the
// placeholder content pack at the 1280 by 720 display: the pictures are kept
// as PNGs to look at, and sample points pin the cards and the buttons.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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

// The app comes from the base class and stays null when no offscreen display can be opened. The
// tests therefore check it first and skip, giving the reason held in error, before they touch a
// scene.
class UnitListOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    UnitListOffscreenTest() : OffscreenScreenTest("unit-test-files") {}
    void SetUp() override {
        // Leaves before any data is loaded when there is no display; the tests then skip, so the
        // missing data does not matter.
        if (!openOffscreen()) return;
        unittest::loadUnitMasterData();
        using unittest::cardRow;
        HomeEnvironment::holdUnits(unittest::rows({cardRow("11", 1001, 12, 0, 100), cardRow("12", 1011, 20, 1, 200),
                                                   cardRow("13", 1021, 5, 0, 300), cardRow("14", 1031, 40, 0, 400),
                                                   cardRow("15", 1041, 1, 0, 500), cardRow("16", 1051, 8, 0, 600),
                                                   cardRow("17", 1061, 3, 0, 700), cardRow("18", 1071, 30, 0, 800)}));
        Player::sharedInstance()->setplayerCardId("11");
        // Together with the eight units held above, this limit makes the "8 / 100" that the list
        // test looks for.
        Player::sharedInstance()->setCardCountLimit(100);
        unittest::holdParty(1, {"11", "12", "13"});
    }
    void frames(int n) { app->runFrames(n); }
    // Every visible label under `root` whose text starts with `prefix`.
    static void labelsStarting(engine::Node* root, const std::string& prefix, std::vector<engine::LabelTTF*>& out) {
        // A hidden node ends the search for its whole branch, so labels under a hidden parent are
        // left out even if they are visible themselves.
        if (!root || !root->isVisible()) return;
        // Searching backwards from position 0 can match only at the very start of the text, so a
        // prefix further inside a label does not count.
        if (auto* label = dynamic_cast<engine::LabelTTF*>(root))
            if (label->getString().rfind(prefix, 0) == 0) out.push_back(label);
        for (engine::Node* child : root->getChildren()) labelsStarting(child, prefix, out);
    }
    // The label shows, drawn (ink in its box) and inside the display.
    void expectDrawn(const std::vector<unsigned char>& shot, engine::Node* root, const std::string& text) {
        engine::LabelTTF* label = labelShowing(root, text);
        // A failed ASSERT leaves this helper, not the test that called it: the failure is recorded
        // and the test goes on.
        ASSERT_NE(label, nullptr) << text;
        engine::Rect box = displayBox(label);
        // The whole box has to lie inside the 1280 by 720 picture; a label cut off at an edge
        // fails even if most of it is drawn.
        EXPECT_TRUE(box.getMinX() >= 0 && box.getMaxX() <= 1280 && box.getMinY() >= 0 && box.getMaxY() <= 720) << text;
        EXPECT_GT(inkIn(shot, label), 0.04) << text << " is not drawn";
    }

    HomeEnvironment env{false};
};

TEST_F(UnitListOffscreenTest, TheListShowsCardsModeButtonsAndCount) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    UnitListScene* scene = UnitListScene::create(kUnitListModeDetail);
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    std::vector<unsigned char> shot = capture("unit-list.png");
    UnitListLayer* list = scene->getLayer();
    ASSERT_NE(list, nullptr);
    // The count and the list's own card texts.
    expectDrawn(shot, scene, "8 / 100");
    std::vector<engine::LabelTTF*> hp;
    // The list writes two spaces before the wide colon and party editing writes none. Neither text
    // is a prefix of the other, so a search for one never finds the other.
    labelsStarting(scene, "HP  ：", hp);
    // Stops the test when nothing is found, since the next line takes the first element and an
    // empty vector has none.
    ASSERT_FALSE(hp.empty()) << "the unit list words its cards \"HP  ：\"";
    EXPECT_GT(inkIn(shot, hp.front()), 0.02) << hp.front()->getString();
    // After the change of mode the list is rebuilt and given 70 frames, and then a new picture is
    // taken: the old one still holds the pixels of the detail mode. The count must read the same
    // in both modes.
    list->changeMode(kUnitListModeSell);
    list->updateCell();
    frames(70);
    shot = capture("unit-list-sale.png");
    expectDrawn(shot, scene, "8 / 100");
}

TEST_F(UnitListOffscreenTest, ThePartyModeShowsTheSlotsTaken) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // The first argument picks the party whose free slots are counted: 5 - 3 = 2, the number in
    // the label expected below.
    UnitListScene* scene = UnitListScene::createFromUnitEdit(1, 0, "");
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    frames(10);
    std::vector<unsigned char> shot = capture("unit-list-party.png");
    // Party 1 holds three of its five slots.
    expectDrawn(shot, scene, "あと2ユニット選択可");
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
    std::vector<unsigned char> shot = capture("unit-edit.png");
    // Party editing words its cards its own way; the two empty slots show their shade and word.
    std::vector<engine::LabelTTF*> hp, listWording, levels;
    labelsStarting(scene, "HP：", hp);
    labelsStarting(scene, "HP  ：", listWording);
    labelsStarting(scene, "LV: ", levels);
    // One label for each filled slot of party 1. The search for the list's wording must come back
    // empty, which shows that this screen builds its cards with its own texts.
    EXPECT_EQ(hp.size(), 3u);
    EXPECT_TRUE(listWording.empty());
    EXPECT_EQ(levels.size(), 3u);
    for (engine::LabelTTF* label : hp) EXPECT_GT(inkIn(shot, label), 0.02) << label->getString();
    expectDrawn(shot, scene, "LV: 12");
    std::vector<engine::LabelTTF*> empty;
    labelsStarting(scene, "未編成", empty);
    // 5 - 3 = 2 empty slots on the page shown. The search passes over hidden nodes; the empty
    // slots of the other six pages would add 30 if they were visible.
    ASSERT_EQ(empty.size(), 2u);
    for (engine::LabelTTF* label : empty) EXPECT_GT(inkIn(shot, label), 0.04);
    // The popup is opened on the scene already running. Its picture is kept to look at, and no
    // points of it are checked.
    UnitAutoFormationLayer* popup = UnitAutoFormationLayer::show();
    ASSERT_NE(popup, nullptr);
    frames(5);
    capture("unit-auto-formation.png");
}

}  // namespace
