// The scenes and layers the lottery screens open that belong to other
// screens: made here, so each lottery screen can be built and tested alone.
#pragma once

namespace engine {
class Layer;
class Scene;
}  // namespace engine

// The currency of a draw: the Zelt coin, or anything else.
enum GachaType {
    kGachaTypeCoin = 1,
    kGachaTypeOther = 2,
};

namespace GachaRoad {

engine::Scene* createMypageScene();
engine::Scene* createShowcaseScene(int gachaId);
engine::Layer* createMedalUnitShopLayer();
engine::Layer* createMedalItemShopLayer();

}  // namespace GachaRoad
