// The options' face to other areas: the options window the others menu lays
// over itself (the caller adds it as its child).
#pragma once

namespace engine {
class Layer;
}

namespace OptionRoad {

engine::Layer* createOptionLayer();

}  // namespace OptionRoad
