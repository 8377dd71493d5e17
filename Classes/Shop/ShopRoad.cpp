/*
 * Each function forwards to one shop class's create and returns the result, null included, as a
 * plain engine::Layer, which spares callers the shop headers.
 */
#include "Shop/ShopRoad.h"

#include "Shop/MedalItemShopLayer.h"
#include "Shop/MedalUnitShopLayer.h"
#include "Shop/PurchaseLayer.h"
#include "Shop/PurchaseList.h"

namespace ShopRoad {

engine::Layer* createPurchaseList() { return PurchaseList::create(); }
engine::Layer* createPurchaseLayer() { return PurchaseLayer::create(); }
engine::Layer* createMedalUnitShopLayer() { return MedalUnitShopLayer::create(); }
engine::Layer* createMedalItemShopLayer() { return MedalItemShopLayer::create(); }

}  // namespace ShopRoad
