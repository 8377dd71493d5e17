#include "Gacha/GachaRoad.h"

#include "Gacha/GachaShowcaseScene.h"
#include "Home/MypageScene.h"
#include "Shop/MedalItemShopLayer.h"
#include "Shop/MedalUnitShopLayer.h"

namespace GachaRoad {

engine::Scene* createMypageScene() { return MypageScene::create(); }
engine::Scene* createShowcaseScene(int gachaId) { return GachaShowcaseScene::create(gachaId); }
engine::Layer* createMedalUnitShopLayer() { return MedalUnitShopLayer::create(); }
engine::Layer* createMedalItemShopLayer() { return MedalItemShopLayer::create(); }

}  // namespace GachaRoad
