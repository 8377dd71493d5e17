// The item list with its sale popup and the rank-up chooser, drawn with
// OpenGL ES offscreen from the placeholder content pack; the pictures are
// kept as PNGs to look at.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/OffscreenScreenTest.h"

#include "Item/ItemListScene.h"
#include "Item/ItemSellLayer.h"
#include "Item/ItemUnitListScene.h"
#include "unit_detail/GrowthTestSupport.h"

namespace {

using growthtest::GrowthEnvironment;

// Fixture that fills the holdings once and then shows one scene after another in the same
// offscreen application, so that a single test can picture each screen in turn.
class ItemOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    ItemOffscreenTest() : OffscreenScreenTest("item-test-files") {}
    void SetUp() override {
        // Without an offscreen context the holdings stay unset and nothing fails here; the test
        // body finds no app and skips itself.
        if (!openOffscreen()) return;
        GrowthEnvironment::holdGold(12000);
        // The test sells from row 1, item 4001, whose two pieces leave room for one press of plus.
        GrowthEnvironment::holdItems(R"([{"id":"a","item_id":1001001,"quantity":3},{"id":"d","item_id":4001,"quantity":2},
            {"id":"e","item_id":5001,"quantity":1},{"id":"f","item_id":1006001,"quantity":500}])");
        GrowthEnvironment::holdUnits(R"([{"id":"1","card_id":1001,"level":20,"skill_level":2},)"
                                     R"({"id":"2","card_id":1011,"level":7,"skill_level":1},)"
                                     R"({"id":"3","card_id":1001,"level":3,"skill_level":1,"vigility_count":1}])");
    }
    void show(engine::Scene* scene) {
        engine::Director* director = engine::Director::getInstance();
        // Only the first scene is started; later ones replace the running one. The frames after it
        // let the new scene become current and be drawn before it is looked up or captured.
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        app->runFrames(4);
    }
    // The centre of the screen differs from its corner: something is drawn over the backdrop.
    void expectDrawn(const std::vector<unsigned char>& shot, const engine::Vec2& at) {
        const unsigned char* a = pixel(shot, at);
        const unsigned char* corner = pixel(shot, engine::Vec2(4, 300));
        // Channel sums are compared, so what counts is total brightness: (10,20,30) and (30,20,10)
        // both give 60 and would pass as equal.
        EXPECT_NE(a[0] + a[1] + a[2], corner[0] + corner[1] + corner[2]);
    }

    GrowthEnvironment env{false};
};

TEST_F(ItemOffscreenTest, TheItemListItsSalePopupAndTheRankUpChooserAreDrawn) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    show(ItemListScene::create());
    expectDrawn(capture("item-list.png"), engine::Vec2(640, 420));

    ItemListLayer* list = hometest::findIn<ItemListLayer>(engine::Director::getInstance()->getRunningScene());
    ASSERT_NE(list, nullptr);
    engine::Node* sell = engine::Node::create();
    sell->setTag(ItemListTVC::kSellTagBase + 1);
    list->onClickSell(sell);
    ItemSellLayer* popup = hometest::findIn<ItemSellLayer>(list);
    ASSERT_NE(popup, nullptr);
    popup->onClickPlus();
    app->runFrames(2);
    expectDrawn(capture("item-sale.png"), engine::Vec2(640, 360));

    show(ItemUnitListScene::create(1001001, ""));
    std::vector<unsigned char> shot = capture("item-rankup-units.png");
    expectDrawn(shot, engine::Vec2(200, 360));
    // The chooser words its cards its own way (half-width colons, "Lv:"), not as the unit list does.
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    for (const char* text : {"Lv:20", "Lv:7"}) {
        engine::LabelTTF* label = labelShowing(scene, text);
        ASSERT_NE(label, nullptr) << text;
        EXPECT_GT(inkIn(shot, label), 0.02) << text;
    }
    // A named std::function, because the lambda calls itself for each child. rfind(prefix, 0) == 0
    // tests whether the string starts with the prefix, and the resulting bool adds 0 or 1 to the
    // counter.
    std::function<void(engine::Node*, int&, int&)> count = [&](engine::Node* n, int& own, int& listWording) {
        if (auto* label = dynamic_cast<engine::LabelTTF*>(n)) {
            own += label->getString().rfind("HP  :", 0) == 0;
            listWording += label->getString().rfind("HP  ：", 0) == 0 || label->getString().rfind("LV：", 0) == 0;
        }
        for (engine::Node* child : n->getChildren()) count(child, own, listWording);
    };
    int own = 0, listWording = 0;
    count(scene, own, listWording);
    // One "HP  :" label for each of the three units held in SetUp.
    EXPECT_EQ(own, 3);
    EXPECT_EQ(listWording, 0);
}

}  // namespace
