// Textured rectangle node.
//
// The quad holds the four corners in node space (bottom-left origin of the
// content box), one colour per corner and the texture coordinates. It can
// be read and changed directly (getQuad()) by code that moves corners or
// colours corners; setColor/setOpacity/setTextureRect/setFlipX/Y rebuild
// the parts they own.
//
// Colour rule: for textures with premultiplied alpha every corner gets
// (r*o/255, g*o/255, b*o/255, o) with o the opacity, so the colour is
// premultiplied like the texels; otherwise (r, g, b, o).
// Blend function: (ONE, ONE_MINUS_SRC_ALPHA) for premultiplied textures and
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA) otherwise, until set explicitly.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/Texture2D.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Node.h"

namespace engine {

class ShaderProgram;
class SpriteFrame;

class Sprite : public Node {
public:
    // All answer autoreleased sprites, or null (missing or undecodable file,
    // unknown frame name) so callers can fall back.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);

    Sprite();
    ~Sprite() override;
    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);

    // ---- texture ----
    virtual void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return m_texture; }
    // Rectangle of the texture in pixels, top-left origin. The content size
    // becomes the rectangle size (or the untrimmed size).
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }
    // Shows a frame (texture, rect, rotation, trim offset).
    virtual void setDisplayFrame(SpriteFrame* frame);
    bool isFrameDisplayed(SpriteFrame* frame) const;
    // Offset of the drawn rectangle inside the content box.
    const Vec2& getOffsetPosition() const { return m_offsetPosition; }

    // ---- flips ----
    void setFlipX(bool flip) {
        if (flip != m_flipX) changeFlipX(flip);
    }
    void setFlipY(bool flip) {
        if (flip != m_flipY) changeFlipY(flip);
    }
    bool isFlipX() const { return m_flipX; }
    bool isFlipY() const { return m_flipY; }

    // ---- colour ----
    void setOpacity(uint8_t opacity) override {
        Node::setOpacity(opacity);
        if (m_color.r != 255 || m_color.g != 255 || m_color.b != 255) return updateColor();
        // White, the usual case (what updateColor gives, without its work):
        // the corners carry the opacity alone.
        const Color4B color = (!m_texture || m_texture->hasPremultipliedAlpha()) ? Color4B(opacity, opacity, opacity, opacity)
                                                                                 : Color4B(255, 255, 255, opacity);
        m_quad.bl.colors = color;
        m_quad.br.colors = color;
        m_quad.tl.colors = color;
        m_quad.tr.colors = color;
    }
    void setColor(const Color3B& color) override;
    // Rebuilds the corner colours from colour and opacity.
    void updateColor();

    // ---- drawing state ----
    void setBlendFunc(const BlendFunc& blend) {
        if (m_blendFuncSet && blend.src == m_blendFunc.src && blend.dst == m_blendFunc.dst) return;
        m_blendFunc = blend;
        m_blendFuncSet = true;
        touch();
    }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    // Null means the default program ("PositionTextureColor").
    void setShaderProgram(ShaderProgram* program);
    ShaderProgram* getShaderProgram() const { return m_shaderProgram; }

    // Per-sprite uniform values handed with each draw; they win over the
    // program's own values of the same name. Most sprites have none: the
    // store is made on the first call of the non-const form.
    Uniforms& getUniforms() {
        if (!m_uniforms) {
            m_uniforms = std::make_unique<Uniforms>();
            m_drawnUniforms = m_uniforms.get();
        }
        return *m_uniforms;
    }
    const Uniforms& getUniforms() const { return *m_drawnUniforms; }

    V3F_C4B_T2F_Quad& getQuad() { return m_quad; }
    const V3F_C4B_T2F_Quad& getQuad() const { return m_quad; }
    void setQuad(const V3F_C4B_T2F_Quad& quad) {
        m_quad = quad;
        touch();
    }

    // Draws the quad with the texture, blend function, program and the
    // sprite's uniforms. Sprites without a texture draw nothing.
    void draw(Renderer& renderer, const AffineTransform& world) override {
        if (!m_texture) return;
        renderer.drawQuads(m_texture, &m_quad, 1, world, m_blendFunc, m_shaderProgram, *m_drawnUniforms);
    }
    std::string describeSelf() const override;

protected:
    void changeFlipX(bool flip);
    void changeFlipY(bool flip);
    void updateBlendFuncForTexture();
    void setTextureCoords(const Rect& rect);
    void setVertexRect();
    static const Uniforms& noUniforms() {
        static const Uniforms none;
        return none;
    }

    // What drawing reads comes first, the quad right after it: for a 64-byte
    // aligned sprite that is the two cache lines after the node's members.
    // Then what only changing the picture and flips reads.
    Texture2D* m_texture = nullptr;          // retained
    ShaderProgram* m_shaderProgram = nullptr;  // retained
    BlendFunc m_blendFunc = BlendFunc::alphaPremultiplied();
    const Uniforms* m_drawnUniforms = &noUniforms();  // m_uniforms, or an empty store
    V3F_C4B_T2F_Quad m_quad;
    Rect m_rect;
    Vec2 m_offsetPosition;
    Vec2 m_unflippedOffsetFromCenter;
    std::unique_ptr<Uniforms> m_uniforms;  // null: none
    bool m_rectRotated = false;
    bool m_flipX = false;
    bool m_flipY = false;
    bool m_blendFuncSet = false;
};

}  // namespace engine
