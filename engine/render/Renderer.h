// Abstract draw sink: nodes hand their geometry here in world space terms.
// The headless back end records the commands, the desktop one talks to GL.
#pragma once

#include <map>
#include <string>

#include "engine/base/Geometry.h"

namespace engine {

class Texture2D;
class ShaderProgram;

// Key of a texture (its full path, or a made-up name for generated ones).
// Defined by the texture module; answers an empty text for null.
std::string textureKeyOf(const Texture2D* texture);

struct Vertex3F {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    constexpr Vertex3F() = default;
    constexpr Vertex3F(float ax, float ay, float az = 0.0f) : x(ax), y(ay), z(az) {}
    Vertex3F(const Vec2& p) : x(p.x), y(p.y) {}  // NOLINT(google-explicit-constructor)
    Vec2 toVec2() const { return {x, y}; }
};

struct Tex2F {
    float u = 0.0f, v = 0.0f;
    constexpr Tex2F() = default;
    constexpr Tex2F(float au, float av) : u(au), v(av) {}
};

struct V3F_C4B_T2F {
    Vertex3F vertices;
    Color4B colors;
    Tex2F texCoords;
};

// One textured quad: four corners in node space.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// Uniform values handed along with a draw command.
struct Uniforms {
    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    bool empty() const { return ints.empty() && floats.empty(); }
    void setInt(const std::string& name, int v) { ints[name] = v; }
    void setFloat(const std::string& name, float v) { floats[name] = v; }
};

class Renderer {
public:
    virtual ~Renderer();

    // Frame brackets (the director calls them around drawing a frame).
    virtual void beginFrame() {}
    virtual void endFrame() {}

    // Textured quads; vertex positions are in node space and `world` takes
    // them to design (world) space. A null program means the default
    // position-texture-colour program.
    virtual void drawQuads(const Texture2D* texture, const V3F_C4B_T2F_Quad* quads, int count,
                           const AffineTransform& world, const BlendFunc& blend,
                           const ShaderProgram* program, const Uniforms& uniforms = Uniforms()) = 0;

    // Untextured triangle list (3 vertices per triangle), one colour per vertex.
    // A null program means the position-colour program.
    virtual void drawTriangles(const Vec2* vertices, const Color4B* colors, int vertexCount,
                               const AffineTransform& world, const BlendFunc& blend,
                               const ShaderProgram* program = nullptr) = 0;

    // Scissor rectangle in world (design) space; nested scissors intersect.
    virtual void pushScissor(const Rect& worldRect) = 0;
    virtual void popScissor() = 0;

    // Stencil hooks for clipping nodes: drawing between beginStencilMask and
    // endStencilMask writes the mask (pixels with alpha above the threshold);
    // drawing after it is clipped to the mask (or outside it when inverted)
    // until popStencil.
    virtual void beginStencilMask(float alphaThreshold, bool inverted) {}
    virtual void endStencilMask() {}
    virtual void popStencil() {}

    // Render target hooks (render textures): `target` is the Texture2D drawn
    // into, `size` its size in pixels. Drawing between push and pop goes into
    // the texture, in its own space (origin bottom-left, a unit a pixel).
    virtual void pushRenderTarget(const void* target, const Size& size) {}
    virtual void popRenderTarget() {}
    // Clears the current render target (the frame outside any target).
    virtual void clearRenderTarget(const Color4F& color) {}
    // The texture of a render target is going away: drop what the back end keeps for it.
    virtual void releaseRenderTarget(const void* target) {}

    // Makes a picture ready to draw ahead of its draw, outside a frame or in
    // one: a back end that keeps its own copy (a GL texture) makes it now if
    // it has none, and counts the picture as used in this frame (so it is not
    // dropped as unused). Answers whether the copy was made now (work done);
    // back ends without copies do nothing and answer false.
    virtual bool prepareTexture(const Texture2D* texture) { return false; }
};

}  // namespace engine
