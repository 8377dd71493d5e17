// The shops' face to other areas: the shop windows other screens lay over
// themselves (the caller adds them as its child).
#pragma once

namespace engine {
class Layer;
}

namespace ShopRoad {

// The coin shop's list.
engine::Layer* createPurchaseList();
// The coin purchase window.
engine::Layer* createPurchaseLayer();
// The medal exchanges of units and of items.
engine::Layer* createMedalUnitShopLayer();
engine::Layer* createMedalItemShopLayer();

}  // namespace ShopRoad
