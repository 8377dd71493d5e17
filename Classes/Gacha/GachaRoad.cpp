/*
 * Links the lottery screens to the rest of the program: registerScenes gives SceneRoad a factory
 * for two lottery destinations, and the functions after it build the scenes and layers that
 * lottery screens open, so callers need not include those classes.
 */
#include "Gacha/GachaRoad.h"

#include "Gacha/GachaGetScene.h"
#include "Gacha/GachaMenuScene.h"
#include "Gacha/GachaShowcaseScene.h"
#include "Misc/SceneRoad.h"
#include "Shop/ShopRoad.h"

namespace GachaRoad {

void registerScenes() {
    // kNoArgument means no tab was asked for; any other number goes on as the currency tab.
    SceneRoad::registerDestination(SceneRoad::kDestinationGachaMenu, "GachaMenuScene", [](int tab) -> engine::Scene* {
        if (tab == SceneRoad::kNoArgument) return GachaMenuScene::create(false);
        return GachaMenuScene::createWithCurrencyTab(tab);
    });
    SceneRoad::registerDestination(SceneRoad::kDestinationGachaGet, "GachaGetScene",
                                   [](int) -> engine::Scene* { return GachaGetScene::create(nullptr); });
}

engine::Scene* createMypageScene() { return SceneRoad::sceneFor(SceneRoad::kDestinationMypage); }
engine::Scene* createMedalShopScene() { return GachaMenuScene::create(true); }
engine::Scene* createShowcaseScene(int gachaId) { return GachaShowcaseScene::create(gachaId); }
engine::Layer* createMedalUnitShopLayer() { return ShopRoad::createMedalUnitShopLayer(); }
engine::Layer* createMedalItemShopLayer() { return ShopRoad::createMedalItemShopLayer(); }

}  // namespace GachaRoad
