/*
 * Hands out OptionLayer as a plain engine::Layer, so callers need no OptionLayer header.
 */
#include "Option/OptionRoad.h"

#include "Option/OptionLayer.h"

namespace OptionRoad {

engine::Layer* createOptionLayer() { return OptionLayer::create(); }

}  // namespace OptionRoad
