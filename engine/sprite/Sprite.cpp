/*
 * Builds and maintains one textured quad: corner positions, texture coordinates and vertex
 * colours. The create functions and initWithFile or initWithSpriteFrame lead to the three-argument
 * initWithTexture, which resets the state and then sets the texture before the rect. Later changes
 * of rect, frame or flip pass through setTextureRect, which recomputes positions and coordinates
 * together. Colour takes a separate path through updateColor, which depends on whether the texture
 * has premultiplied alpha. The sprite retains its texture and shader program and releases them
 * when it is destroyed.
 */
#include "engine/sprite/Sprite.h"

#include <cstdio>
#include <utility>

#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/ShaderProgram.h"
#include "engine/sprite/SpriteFrame.h"

namespace engine {

namespace {

// Shared ending of the create functions. A sprite whose init succeeds is returned autoreleased, so
// the caller must retain it to keep it; a failed one is deleted and null is returned.
template <class Init>
Sprite* make(Init init) {
    auto* sprite = new Sprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

}  // namespace

Sprite* Sprite::create() {
    return make([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& filename) {
    return make([&](Sprite* s) { return s->initWithFile(filename); });
}
Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return make([&](Sprite* s) { return s->initWithFile(filename, rect); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    // Null is refused here because initWithTexture itself accepts it, as init() relies on for a
    // sprite without a texture.
    return make([&](Sprite* s) { return texture && s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
    return make([&](Sprite* s) { return texture && s->initWithTexture(texture, rect); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    // A null frame from the cache ends as a null sprite, since initWithSpriteFrame rejects it.
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->spriteFrameByName(name));
}

Sprite::Sprite() = default;

Sprite::~Sprite() {
    if (m_texture) m_texture->release();
    if (m_shaderProgram) m_shaderProgram->release();
}

bool Sprite::init() { return initWithTexture(nullptr, Rect()); }

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture) rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) { return initWithTexture(texture, rect, false); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    m_flipX = m_flipY = false;
    // Cleared before setTexture, so that the blend function is chosen from the new texture again.
    m_blendFuncSet = false;
    m_offsetPosition = Vec2();
    // Must be cleared before setTextureRect, which would otherwise place the quad with the offset
    // of an earlier frame.
    m_unflippedOffsetFromCenter = Vec2();
    m_quad = V3F_C4B_T2F_Quad();
    setShaderProgram(ShaderProgram::getProgram(ShaderProgram::kPositionTextureColor));
    // The texture has to come before the rect: setTextureCoords divides by its pixel size and does
    // nothing without one.
    setTexture(texture);
    setTextureRect(rect, rotated, rect.size);
    updateColor();
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) return false;
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) return false;
    if (!initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
    // The call above used the trimmed rect as content size and no offset. This one puts in the
    // frame's original size and offset.
    setDisplayFrame(frame);
    return true;
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture != m_texture) {
        // The new texture is retained before the old one is released, so an object kept alive only
        // through the old one is not lost.
        if (texture) texture->retain();
        if (m_texture) m_texture->release();
        m_texture = texture;
    }
    // Both run even when the texture is unchanged. The rect and texture coordinates are not
    // touched here, so a texture of another size needs a setTextureRect afterwards, as
    // setDisplayFrame does.
    updateBlendFuncForTexture();
    updateColor();
    touch();
}

void Sprite::updateBlendFuncForTexture() {
    if (m_blendFuncSet) return;
    // No texture counts as premultiplied. updateColor makes the same test, and the two must agree
    // or the vertex colours would not suit the blend function.
    if (!m_texture || m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = BlendFunc::alphaPremultiplied();
    } else {
        m_blendFunc = BlendFunc::alphaNonPremultiplied();
    }
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    m_rect = rect;
    m_rectRotated = rotated;
    // Content size, rect and rotation must all be stored before the next two calls, which read
    // them from the members.
    setContentSize(untrimmedSize);
    setVertexRect();
    setTextureCoords(rect);
    touch();
}

// Centres the trimmed rect in the content size, then shifts it by the frame offset, mirrored when
// flipped. With content 100x80, rect 60x40 and offset (5,-10), the corner is (5+20, -10+20) =
// (25,10) and the quad ends at (85,50). With flipX, x runs from 15 to 75, the mirror image within
// the 100.
void Sprite::setVertexRect() {
    Vec2 relative = m_unflippedOffsetFromCenter;
    if (m_flipX) relative.x = -relative.x;
    if (m_flipY) relative.y = -relative.y;
    m_offsetPosition.x = relative.x + (m_contentSize.width - m_rect.size.width) / 2;
    m_offsetPosition.y = relative.y + (m_contentSize.height - m_rect.size.height) / 2;
    float x1 = m_offsetPosition.x;
    float y1 = m_offsetPosition.y;
    float x2 = x1 + m_rect.size.width;
    float y2 = y1 + m_rect.size.height;
    m_quad.bl.vertices = Vertex3F(x1, y1, 0);
    m_quad.br.vertices = Vertex3F(x2, y1, 0);
    m_quad.tl.vertices = Vertex3F(x1, y2, 0);
    m_quad.tr.vertices = Vertex3F(x2, y2, 0);
}

void Sprite::setTextureCoords(const Rect& rect) {
    if (!m_texture) return;
    float w = static_cast<float>(m_texture->getPixelsWide());
    float h = static_cast<float>(m_texture->getPixelsHigh());
    // Avoids dividing by zero; the coordinates keep their earlier values.
    if (w <= 0 || h <= 0) return;
    if (m_rectRotated) {
        // Stored turned 90 degrees clockwise: the picture's width runs down
        // the atlas.
        float left = rect.origin.x / w;
        // Width and height are those of the upright picture, so they trade places here. In a
        // 256x256 texture, a rect at (64,32) of 128x32 gives left 0.25, right 0.375, top 0.125 and
        // bottom 0.625.
        float right = (rect.origin.x + rect.size.height) / w;
        float top = rect.origin.y / h;
        float bottom = (rect.origin.y + rect.size.width) / h;
        // The picture's horizontal axis is vertical in the atlas, so flipX swaps top and bottom,
        // and flipY swaps left and right.
        if (m_flipX) std::swap(top, bottom);
        if (m_flipY) std::swap(left, right);
        m_quad.bl.texCoords = Tex2F(left, top);
        m_quad.br.texCoords = Tex2F(left, bottom);
        m_quad.tl.texCoords = Tex2F(right, top);
        m_quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        float left = rect.origin.x / w;
        float right = (rect.origin.x + rect.size.width) / w;
        float top = rect.origin.y / h;
        float bottom = (rect.origin.y + rect.size.height) / h;
        if (m_flipX) std::swap(left, right);
        if (m_flipY) std::swap(top, bottom);
        // Texture rows count downwards while vertex y grows upwards, so the lower corners take the
        // larger coordinate.
        m_quad.bl.texCoords = Tex2F(left, bottom);
        m_quad.br.texCoords = Tex2F(right, bottom);
        m_quad.tl.texCoords = Tex2F(left, top);
        m_quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Stored first because setVertexRect, reached through setTextureRect, reads it.
    m_unflippedOffsetFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    // A frame without a texture keeps the current one, and its rect is then applied to that.
    if (texture && texture != m_texture) setTexture(texture);
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    // Compares values, not the frame object, so another frame with equal rect, texture and offset
    // also answers true.
    return frame && frame->getRect() == m_rect && frame->getTexture() == m_texture &&
           frame->getOffset() == m_unflippedOffsetFromCenter;
}

void Sprite::changeFlipX(bool flip) {
    m_flipX = flip;
    // Passes the current content size instead of the rect's, which keeps the trimmed border of a
    // frame.
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

void Sprite::changeFlipY(bool flip) {
    m_flipY = flip;
    setTextureRect(m_rect, m_rectRotated, m_contentSize);
}

void Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    // The quad holds its own copies of the colour, so they must be rebuilt after the node's colour
    // changes.
    updateColor();
}

void Sprite::updateColor() {
    Color4B c(m_color.r, m_color.g, m_color.b, m_opacity);
    if (!m_texture || m_texture->hasPremultipliedAlpha()) {
        if (c.r == 255 && c.g == 255 && c.b == 255) {
            // White, the usual case: (255 * o + 127) / 255 is o itself.
            c.r = c.g = c.b = m_opacity;
        } else {
            auto scale = [this](unsigned char v) {
                // Adding 127 rounds to nearest instead of down: colour 200 at opacity 200 gives
                // (40000 + 127) / 255 = 157, where plain division gives 156. The product is
                // computed as unsigned because it does not fit a byte.
                return static_cast<unsigned char>((static_cast<unsigned>(v) * m_opacity + 127) / 255);
            };
            c.r = scale(c.r);
            c.g = scale(c.g);
            c.b = scale(c.b);
        }
    }
    // All four corners share one colour. Alpha is the plain opacity in both cases; only red, green
    // and blue are scaled.
    m_quad.bl.colors = c;
    m_quad.br.colors = c;
    m_quad.tl.colors = c;
    m_quad.tr.colors = c;
    touch();
}

void Sprite::setShaderProgram(ShaderProgram* program) {
    if (program == m_shaderProgram) return;
    // Retain comes before release, as in setTexture. Null is accepted and leaves the sprite
    // without a program.
    if (program) program->retain();
    if (m_shaderProgram) m_shaderProgram->release();
    m_shaderProgram = program;
    touch();
}


std::string Sprite::describeSelf() const {
    char rect[128];
    std::snprintf(rect, sizeof rect, "rect=(%g,%g,%g,%g)", m_rect.origin.x, m_rect.origin.y, m_rect.size.width,
                  m_rect.size.height);
    std::string out = "texture=" + (m_texture ? m_texture->getKey() : std::string("<none>")) + " " + rect;
    if (m_rectRotated) out += " rotated";
    if (m_flipX) out += " flipX";
    if (m_flipY) out += " flipY";
    return out;
}

}  // namespace engine
