// The unit road: where the equipment list's back button leads for each opener.
#include <gtest/gtest.h>

#include "Item/ItemUnitListScene.h"
#include "Home/MypageScene.h"
#include "Item/ItemUnitListScene.h"
#include "Others/OthersScene.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitRoad.h"
#include "home/HomeTestSupport.h"
#include "support/SceneName.h"

using hometest::HomeEnvironment;
using hometest::findIn;

namespace {

// Checks where UnitRoad leads back from the equipment list for each opener number, and when it
// declines to build a window. The first test only builds the return scenes and inspects their type
// and mode; the second runs the list in the headless application and presses the back key.
class UnitRoadTest : public ::testing::Test {
protected:
    HomeEnvironment env;
};

std::string nameOf(engine::Scene* scene) {
    if (!scene) return "<none>";
    return testsupport::sceneName(scene);
}

TEST_F(UnitRoadTest, EquipmentWayBackByOpener) {
    struct Case {
        int from;
        std::string scene;
        int listMode;  // for the unit list, else 0
    } cases[] = {
        {2, "UnitListScene", kUnitListModeDetail},     {3, "UnitListScene", kUnitListModePartyEdit},
        {4, "UnitListScene", kUnitListModePartyEdit},  {5, "UnitEditScene", 0},
        {6, "UnitEditScene", 0},                       {7, "EquipmentUnitListScene", 0},
        {8, "OthersScene", 0},                         {9, "MypageScene", 0},
        {0, "<none>", 0},                              {1, "<none>", 0},
        {10, "<none>", 0},
    };
    for (const Case& c : cases) {
        engine::Scene* scene = UnitRoad::createEquipmentWayBack("11", c.from);
        EXPECT_EQ(nameOf(scene), c.scene) << "from " << c.from;
        // Where the cast gives null, the row's listMode is not compared.
        if (auto* list = dynamic_cast<UnitListScene*>(scene)) {
            EXPECT_EQ(list->getMode(), c.listMode) << "from " << c.from;
        }
    }
    // With an item remembered, the item unit chooser's detail goes back to it.
    engine::UserDefault::getInstance()->setIntegerForKey("useItemId", 3);
    // The table above expects OthersScene for this same opener 8, so it has to run before
    // useItemId is set to 3.
    auto* items = dynamic_cast<ItemUnitListScene*>(UnitRoad::createEquipmentWayBack("11", 8));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->getLayer()->getItemId(), 3);
}

TEST_F(UnitRoadTest, TheEquipmentListLeadsBackToItsOpener) {
    // Opener 9 is the table's MypageScene row, followed here through the real back key.
    env.run(UnitRoad::createEquipmentListScene(0, "11", 9));
    EXPECT_EQ(env.runningName(), "EquipmentListScene");
    env.app->backKey();
    env.app->stepFrame();
    env.app->stepFrame();
    EXPECT_EQ(env.runningName(), "MypageScene");
}

TEST_F(UnitRoadTest, WindowsOverAUnitNeedAUnit) {
    EXPECT_EQ(UnitRoad::createUnitDetailLayer("", 0), nullptr);
    EXPECT_EQ(UnitRoad::createUnitSellLayer({}), nullptr);
}

}  // namespace
