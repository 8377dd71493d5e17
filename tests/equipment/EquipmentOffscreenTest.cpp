// The weapon list, the weapon tuning window, the force-chip list with its
// tuning window and a chip's detail drawn with OpenGL ES offscreen from the
// placeholder content pack at the 1280 by 720 display; the pictures are kept
// as PNGs to look at, and sample points pin the cards and the windows.
#include <gtest/gtest.h>

#include "support/OffscreenScreenTest.h"

#include <string>

#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplate.h"
#include "Data/WeaponTemplateManager.h"
#include "Equipment/EquipmentListScene.h"
#include "Tutorial/TutorialLayer.h"
#include "Equipment/EquipmentPopups.h"
#include "Equipment/EquipmentTexts.h"
#include "Equipment/EquipmentUnitListScene.h"
#include "Equipment/ForceChipReinforceLayer.h"
#include "Equipment/WeaponReinforceLayer.h"
#include "Misc/misc.h"
#include "engine/backend/desktop/DesktopApp.h"
#include "engine/backend/desktop/PngWriter.h"
#include "engine/scene/Application.h"
#include "engine/scene/GLView.h"
#include "unit/UnitTestSupport.h"

namespace {

using unittest::HomeEnvironment;

class EquipmentOffscreenTest : public testsupport::OffscreenScreenTest {
protected:
    EquipmentOffscreenTest() : OffscreenScreenTest("equipment-test-files") {}
    void SetUp() override {
        if (!openOffscreen()) return;
        // The pictures show the screens, not their first-visit tips.
        TutorialLayer::setIsTutorialEnabled(false);
        unittest::loadUnitMasterData();
        using unittest::cardRow;
        HomeEnvironment::holdUnits(unittest::rows({cardRow("11", 1001, 12), cardRow("12", 1011, 20), cardRow("13", 1021, 5)}));
        WeaponManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
            {"id":"21","passiveskill_id":3001,"level":3},{"id":"22","passiveskill_id":3002,"level":7},
            {"id":"23","passiveskill_id":3003,"level":1},{"id":"24","passiveskill_id":3004,"level":10},
            {"id":"25","passiveskill_id":3005,"level":1},{"id":"26","passiveskill_id":3001,"level":1}])"));
        ForceChipManager::sharedInstance()->initWithJsonValue(hometest::parse(R"([
            {"id":"31","rune_id":2001,"level":1,"power":100,"power_max":1000},
            {"id":"32","rune_id":2002,"level":2,"power":450,"power_max":1000},
            {"id":"33","rune_id":2003,"level":1,"power":1000,"power_max":1000},
            {"id":"34","rune_id":2006,"level":3,"power":120,"power_max":1000}])"));
        WeaponEquipmentManager::sharedInstance()->initWithJson(
            hometest::parse(R"([{"id":"f1","playercard_id":"13","playerpassiveskill_id":"22"}])"));
        ForceChipEquipmentManager::sharedInstance()->initWithJson(
            hometest::parse(R"([{"id":"f2","playercard_id":"12","playerrune_id":"32"}])"));
        ItemManager::sharedInstance()->initWithJson(hometest::parse(R"([{"id":"41","item_id":1002211,"quantity":7}])"));
    }
    EquipmentListLayer* show(int cls) {
        EquipmentListScene* scene = EquipmentListScene::create(cls, "", 0);
        if (!scene) return nullptr;
        engine::Director::getInstance()->runWithScene(scene);
        app->runFrames(10);
        return scene->getLayer();
    }

    HomeEnvironment env{false};
};

TEST_F(EquipmentOffscreenTest, TheWeaponListAndItsTuningWindow) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // Every weapon free here (the carried card is pinned on the chip list and the picker).
    WeaponEquipmentManager::sharedInstance()->initWithJson(hometest::parse("[]"));
    EquipmentListLayer* list = show(0);
    ASSERT_NE(list, nullptr);
    std::vector<unsigned char> rgba = capture("weapon-list.png");
    // The cards stand where the row begins; the mode buttons are drawn.
    EXPECT_GT(brightness(rgba, 100, 400), 10);
    list->changeMode(kEquipmentListModeTuning);
    list->openTuning("24");
    app->runFrames(20);  // past the 0.3 s opening
    WeaponReinforceLayer* window = nullptr;
    for (engine::Node* child : list->getChildren())
        if (auto* w = dynamic_cast<WeaponReinforceLayer*>(child)) window = w;
    ASSERT_NE(window, nullptr);
    window->getListLayer()->pick(0);
    window->getListLayer()->pick(2);
    app->runFrames(2);
    rgba = capture("weapon-tuning.png");
    EXPECT_GT(brightness(rgba, 480, 320), 10);
    // The target's level, name, rate and correction at their places on the window (fractions of its size),
    // each drawn, all left of the materials and clear of each other.
    engine::Node* bg = window->getBackground();
    ASSERT_NE(bg, nullptr);
    const engine::Size B = bg->getContentSize();
    engine::LabelTTF* level = labelShowing(bg, "Lv.10");
    WeaponTemplate* tpl = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(3004);
    ASSERT_NE(tpl, nullptr);
    engine::LabelTTF* name = labelShowing(bg, tpl->getWeaponName());
    struct Place {
        engine::LabelTTF* label;
        float fx, fy;
    } places[] = {{level, 0.11f, 0.43f},
                  {name, 0.05f, 0.36f},
                  {window->getProbabilityLabel(), 0.162f, 0.3f},
                  {window->getCorrectLabel(), 0.15f, 0.25f}};
    engine::Rect materials = displayBox(window->getListLayer());
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        engine::LabelTTF* label = places[i].label;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getParent(), bg);
        EXPECT_FLOAT_EQ(label->getPositionX(), B.width * places[i].fx);
        EXPECT_FLOAT_EQ(label->getPositionY(), B.height * places[i].fy);
        EXPECT_GT(inkIn(rgba, label), 0.04);
        EXPECT_LT(displayBox(label).getMaxX(), materials.getMinX());
        for (std::size_t j = i + 1; j < 4; ++j)
            if (places[j].label) EXPECT_FALSE(displayBox(label).intersectsRect(displayBox(places[j].label))) << j;
    }
    EXPECT_EQ(window->getProbabilityLabel()->getString(), "成功率:50.0%");
    EXPECT_EQ(window->getCorrectLabel()->getString(), "蓄積補正:+13.0%");
}

TEST_F(EquipmentOffscreenTest, TheChipListItsTuningWindowAndAChipDetail) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    EquipmentListLayer* list = show(1);
    ASSERT_NE(list, nullptr);
    capture("forcechip-list.png");
    list->openTuning("31");
    app->runFrames(5);
    for (engine::Node* child : list->getChildren())
        if (auto* w = dynamic_cast<ForceChipReinforceLayer*>(child)) {
            w->onClickPlus();
            w->onClickPlus();
        }
    app->runFrames(2);
    std::vector<unsigned char> tuning = capture("forcechip-tuning.png");
    // Each quality column's part name (size 20) stands on one line above its held count, clear of its
    // neighbours.
    ForceChipReinforceLayer* chipWindow = nullptr;
    for (engine::Node* child : list->getChildren())
        if (auto* w = dynamic_cast<ForceChipReinforceLayer*>(child)) chipWindow = w;
    ASSERT_NE(chipWindow, nullptr);
    std::vector<engine::LabelTTF*> names, held;
    for (int item = 1002211; item <= 1002214; ++item) {
        names.push_back(labelShowing(chipWindow, ItemTemplateManager::sharedInstance()->getName(item)));
        ASSERT_NE(names.back(), nullptr) << item;
    }
    for (engine::Node* child : chipWindow->getChildren())
        if (auto* label = dynamic_cast<engine::LabelTTF*>(child))
            if (label->getString().rfind("所持数:", 0) == 0) held.push_back(label);
    ASSERT_EQ(held.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        engine::Rect box = displayBox(names[i]);
        EXPECT_GT(inkIn(tuning, names[i]), 0.04);
        EXPECT_LT(box.size.height, displayBox(held[i]).size.height * 1.3f);  // one line (the count's is size 24)
        for (engine::LabelTTF* count : held) EXPECT_FALSE(box.intersectsRect(displayBox(count)));
        if (i) EXPECT_FALSE(box.intersectsRect(displayBox(names[i - 1])));
    }
    for (engine::Node* child : list->getChildren())
        if (auto* w = dynamic_cast<ForceChipReinforceLayer*>(child)) w->removeFromParentAndCleanup(true);
    list->showDetail("32");
    app->runFrames(5);
    std::vector<unsigned char> rgba = capture("forcechip-detail.png");
    EXPECT_GT(brightness(rgba, 480, 320), 10);
    list->showDetail("24");  // a weapon id is no chip: nothing opens
    for (engine::Node* child : list->getChildren())
        if (auto* d = dynamic_cast<ForceChipDetailLayer*>(child)) d->removeFromParentAndCleanup(true);
    list->changeMode(kEquipmentListModeSale);
    for (int row = 0; row < 4; ++row) list->onCardTapped(row);
    list->showSellLayer();
    app->runFrames(3);
    capture("forcechip-sale.png");
    // The carried chip (32) is not among those sold.
    EXPECT_EQ(list->getsellEquipmentList()->count(), 3u);
}

TEST_F(EquipmentOffscreenTest, ThePickerMarksTheUnitsThatCannotTakeTheItem) {
    if (!app) GTEST_SKIP() << "offscreen OpenGL ES is not available here (" << error << ")";
    ASSERT_TRUE(app->start(&game));
    // A free weapon: unit 13's one weapon slot is taken.
    EquipmentUnitListScene* scene = EquipmentUnitListScene::create(0, "26");
    ASSERT_NE(scene, nullptr);
    engine::Director::getInstance()->runWithScene(scene);
    app->runFrames(10);
    capture("equip-target-picker.png");
    EXPECT_EQ(scene->getLayer()->markOf("13"), JP::TXT_PICKER_SLOTS_FULL_MARK);
    EXPECT_EQ(scene->getLayer()->markOf("11"), "");
}

}  // namespace
