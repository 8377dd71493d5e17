#include "engine/render/Renderer.h"

namespace engine {

Renderer::~Renderer() {}

// textureKeyOf is defined by the texture module (engine/platform/Texture2D.cpp).

}  // namespace engine
