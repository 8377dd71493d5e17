#include "engine/render/Renderer.h"

namespace engine {

Renderer::~Renderer() {}

// Fallback for programs linked without the texture module; the texture
// module provides the real definition.
__attribute__((weak)) std::string textureKeyOf(const Texture2D* texture) { return std::string(); }

}  // namespace engine
