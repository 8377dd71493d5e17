// A unit of the placeholder content drawn as the battle draws it: its robot
// stand motion and its vehicle move motion from the unit's sheet, a robot in
// its element's colour (1011 is ice: blue).
#include <gtest/gtest.h>

#include "DesktopTestSupport.h"
#include "SSPlayer/SSPlayer.h"
#include "SSPlayer/SSPlayerList.h"
#include "SSPlayer/SsbaCache.h"
#include "engine/platform/FileUtils.h"

namespace {

class UnitOffscreenTest : public desktoptest::OffscreenTest {
protected:
    void SetUp() override {
        open(640, 360);
        if (!app) return;
        engine::Director::getInstance()->getOpenGLView()->setDesignResolutionSize(1280, 720,
                                                                                   engine::ResolutionPolicy::NO_BORDER);
        auto* files = engine::FileUtils::getInstance();
        m_paths = files->getSearchPaths();
        m_root = files->getPackageRoot();
        std::string pack = std::string(ROBOLANE_BINARY_DIR) + "/content/";
        files->setPackageRoot(pack);
        files->setSearchPaths({pack + "common/"});
    }
    void TearDown() override {
        SsbaCache::getInstance()->clearCache();
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths(m_paths);
        files->setPackageRoot(m_root);
        files->purgeCachedEntries();
        desktoptest::OffscreenTest::TearDown();
    }
    std::vector<std::string> m_paths;
    std::string m_root;
};

int bluePixels(const desktoptest::Frame& f) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) {
            desktoptest::Pixel p = f.at(x, y);
            if (p.b > 170 && p.r < 110 && p.g > 100 && p.g < 175) ++n;
        }
    return n;
}

}  // namespace

TEST_F(UnitOffscreenTest, AUnitIsARobotInItsElementsColour) {
    if (!app) GTEST_SKIP();
    SSPlayerList* list = SSPlayerList::create(1011, "01011", "dlc/ss/01011/", SsbaCache::getInstance());
    ASSERT_NE(list, nullptr);
    engine::RetainScope keepList(list);
    engine::Scene* scene = engine::Scene::create();
    SSPlayer* robot = list->getPlayer(11);  // robot form, stand
    SSPlayer* vehicle = list->getPlayer(1);  // vehicle form, move
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(vehicle, nullptr);
    robot->setPosition(engine::Vec2(480, 200));
    vehicle->setPosition(engine::Vec2(800, 200));
    scene->addChild(robot);
    scene->addChild(vehicle);
    robot->playAtLoop();
    vehicle->playAtLoop();
    desktoptest::Frame f = render(scene, 10);
    engine::writePngFile(desktoptest::keptPicturesDir() + "unit-offscreen.png", f.rgba, f.width, f.height);
    // Both forms show the blue body; nothing of it below the ground line.
    EXPECT_GT(bluePixels(f), 2000);
    int belowGround = 0;
    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < f.width; ++x) {
            desktoptest::Pixel p = f.at(x, y);
            belowGround += p.b > 170 && p.r < 110;
        }
    EXPECT_EQ(belowGround, 0);
    robot->removeFromParent();
    vehicle->removeFromParent();
}
