// The item list with its sale popup and the rank-up chooser, drawn with
// OpenGL ES offscreen from the placeholder content pack; the pictures are
// kept as PNGs to look at.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include "Item/ItemListScene.h"
#include "Item/ItemSellLayer.h"
#include "Item/ItemUnitListScene.h"
#include "unit_detail/GrowthTestSupport.h"

namespace {

using growthtest::GrowthEnvironment;

class ItemOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    ItemOffscreenTest() : OffscreenScreenTest("item-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        GrowthEnvironment::holdGold(12000);
        GrowthEnvironment::holdItems(R"([{"id":"a","item_id":1001001,"quantity":3},{"id":"d","item_id":4001,"quantity":2},
            {"id":"e","item_id":5001,"quantity":1},{"id":"f","item_id":1006001,"quantity":500}])");
        GrowthEnvironment::holdUnits(R"([{"id":"1","card_id":1001,"level":20,"skill_level":2},)"
                                     R"({"id":"2","card_id":1011,"level":7,"skill_level":1},)"
                                     R"({"id":"3","card_id":1001,"level":3,"skill_level":1,"vigility_count":1}])");
    }
    void show(engine::Scene* scene) {
        engine::Director* director = engine::Director::getInstance();
        if (director->getRunningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        app->runFrames(4);
    }
    // The centre of the screen differs from its corner: something is drawn over the backdrop.
    void expectDrawn(const std::vector<unsigned char>& shot, const engine::Vec2& at) {
        const unsigned char* a = pixel(shot, at);
        const unsigned char* corner = pixel(shot, engine::Vec2(4, 300));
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
    expectDrawn(capture("item-rankup-units.png"), engine::Vec2(200, 360));
}

}  // namespace
