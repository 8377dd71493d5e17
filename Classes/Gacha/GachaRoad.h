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

// Registers the lottery menu, reached by name (start-up).
void registerScenes();

engine::Scene* createMypageScene();
// The lottery menu on its medal-shop tab.
engine::Scene* createMedalShopScene();
engine::Scene* createShowcaseScene(int gachaId);
engine::Layer* createMedalUnitShopLayer();
engine::Layer* createMedalItemShopLayer();

}  // namespace GachaRoad
