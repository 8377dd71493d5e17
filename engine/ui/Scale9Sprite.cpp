/*
 * Cuts a texture rectangle into at most nine cells and draws them as one batch of quads. The
 * factories that take a picture go through make and initWithTexture, which fixes the rectangle and
 * original size first and then the insets that are checked against them. Resizing only records the
 * target size: slices() works out the cells on each draw, so there is no cached geometry to
 * refresh. The texture stays retained until it is replaced or the sprite is destroyed.
 */
#include "engine/ui/Scale9Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/Texture2D.h"
#include "engine/platform/TextureCache.h"
#include "engine/render/Renderer.h"
#include "engine/sprite/SpriteFrame.h"

namespace engine {

namespace {

// Gives null for a null texture or a rectangle that misses the picture. A sprite that fails to
// initialise is deleted here; one that succeeds is autoreleased, so a caller that keeps it must
// retain it.
Scale9Sprite* make(Texture2D* texture, const Rect& rect, const Rect& insets) {
    if (!texture) return nullptr;
    auto* s = new Scale9Sprite();
    if (s->initWithTexture(texture, rect, insets)) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

// Only an all-zero rectangle counts as not given. (10, 10, 0, 0) does not: as a texture rectangle
// it is refused for having no area, while as insets it stands and leaves no centre.
bool isZero(const Rect& r) { return r.size.width == 0.0f && r.size.height == 0.0f && r.origin == Vec2(); }

}  // namespace

Scale9Sprite* Scale9Sprite::create() {
    auto* s = new Scale9Sprite();
    if (s->init()) {
        s->autorelease();
        return s;
    }
    delete s;
    return nullptr;
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) { return create(file, Rect(), Rect()); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) { return create(file, rect, Rect()); }

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return make(TextureCache::getInstance()->addImage(file), rect, capInsets);
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return create(file, Rect(), capInsets);
}

Scale9Sprite* Scale9Sprite::createWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets) {
    return make(texture, rect, capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    // Frames stored rotated in an atlas are not sliced (the game uses none).
    if (!frame || frame->isRotated()) return nullptr;
    return make(frame->getTexture(), frame->getRect(), capInsets);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->spriteFrameByName(name), capInsets);
}

Scale9Sprite::Scale9Sprite() { m_anchorPoint = Vec2(0.5f, 0.5f); }

Scale9Sprite::~Scale9Sprite() {
    if (m_texture) m_texture->release();
}

bool Scale9Sprite::init() { return Node::init(); }

bool Scale9Sprite::initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets) {
    if (!Node::init() || !texture) return false;
    Size full = texture->getContentSize();
    Rect r = isZero(rect) ? Rect(0, 0, full.width, full.height) : rect;
    // Keep the rectangle inside the picture.
    float x0 = std::clamp(r.getMinX(), 0.0f, full.width), x1 = std::clamp(r.getMaxX(), 0.0f, full.width);
    float y0 = std::clamp(r.getMinY(), 0.0f, full.height), y1 = std::clamp(r.getMaxY(), 0.0f, full.height);
    // A rectangle wholly outside collapses onto an edge and fails here; one from 90 to 110 on a
    // picture 100 wide is cut to 90..100. The negated tests also refuse NaN, for which a plain x1
    // <= x0 would be false.
    if (!(x1 > x0) || !(y1 > y0)) return false;
    // Retaining before releasing keeps the texture alive when the same one is set again.
    texture->retain();
    if (m_texture) m_texture->release();
    m_texture = texture;
    m_rect = Rect(x0, y0, x1 - x0, y1 - y0);
    m_originalSize = m_rect.size;
    if (!m_blendFuncSet)
        m_blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                       : BlendFunc::alphaNonPremultiplied();
    setCapInsets(capInsets);
    setContentSize(m_originalSize);
    return true;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    m_requestedInsets = capInsets;
    const float w = m_originalSize.width, h = m_originalSize.height;
    Rect c = capInsets;
    // Insets that reach outside the picture are dropped whole, not trimmed: (10, 10, 15, 25) on a
    // 30 x 30 picture ends at y = 35, so the middle third (10, 10, 10, 10) is used.
    bool valid = !isZero(c) && c.origin.x >= 0 && c.origin.y >= 0 && c.size.width >= 0 && c.size.height >= 0 &&
                 c.getMaxX() <= w && c.getMaxY() <= h;
    if (!valid) c = Rect(w / 3.0f, h / 3.0f, w / 3.0f, h / 3.0f);
    m_capInsets = c;
}

void Scale9Sprite::setPreferredSize(const Size& size) { setContentSize(size); }

void Scale9Sprite::setContentSize(const Size& size) {
    // Negative, infinite and NaN sizes become 0, so slices() can count on finite lengths of at
    // least 0.
    Size s(std::isfinite(size.width) ? std::max(0.0f, size.width) : 0.0f,
           std::isfinite(size.height) ? std::max(0.0f, size.height) : 0.0f);
    m_preferredSize = s;
    Node::setContentSize(s);
}

std::vector<Scale9Sprite::Slice> Scale9Sprite::slices() const {
    std::vector<Slice> out;
    if (!m_texture) return out;
    const Rect& c = m_capInsets;
    // Source widths (left, centre, right) and heights (top, centre, bottom).
    const float sw[3] = {c.origin.x, c.size.width, m_originalSize.width - c.getMaxX()};
    const float sh[3] = {c.origin.y, c.size.height, m_originalSize.height - c.getMaxY()};
    const float sx[3] = {m_rect.origin.x, m_rect.origin.x + sw[0], m_rect.origin.x + sw[0] + sw[1]};
    const float sy[3] = {m_rect.origin.y, m_rect.origin.y + sh[0], m_rect.origin.y + sh[0] + sh[1]};

    // Shares a length among two fixed caps and a centre. Caps of 10 and 20 in 60 give 10, 30, 20;
    // in 15 they shrink by k = 0.5 to 5, 0, 10.
    auto spans = [](float total, float first, float last, float out3[3]) {
        float caps = first + last;
        if (total >= caps) {
            out3[0] = first;
            out3[1] = total - caps;
            out3[2] = last;
        } else {
            float k = caps > 0.0f ? total / caps : 0.0f;
            out3[0] = first * k;
            out3[1] = 0.0f;
            out3[2] = last * k;
        }
    };
    float dw[3], dh[3];  // dh: top, centre, bottom
    spans(m_contentSize.width, sw[0], sw[2], dw);
    spans(m_contentSize.height, sh[0], sh[2], dh);
    const float dx[3] = {0.0f, dw[0], dw[0] + dw[1]};
    // Node space has y upwards while the rows count from the top, so these are top edges: a height
    // of 60 with rows 10, 30, 20 gives 60, 50, 20, and the bottom row starts at 20 - 20 = 0.
    const float dyTop[3] = {m_contentSize.height, m_contentSize.height - dh[0], m_contentSize.height - dh[0] - dh[1]};

    for (int row = 2; row >= 0; --row) {  // bottom row first
        for (int col = 0; col < 3; ++col) {
            if (dw[col] <= 0.0f || dh[row] <= 0.0f || sw[col] <= 0.0f || sh[row] <= 0.0f) continue;
            Slice s;
            s.dest = Rect(dx[col], dyTop[row] - dh[row], dw[col], dh[row]);
            s.source = Rect(sx[col], sy[row], sw[col], sh[row]);
            out.push_back(s);
        }
    }
    return out;
}

void Scale9Sprite::draw(Renderer& renderer, const AffineTransform& world) {
    if (!m_texture) return;
    std::vector<Slice> cells = slices();
    if (cells.empty()) return;
    const float tw = static_cast<float>(m_texture->getPixelsWide());
    const float th = static_cast<float>(m_texture->getPixelsHigh());
    if (tw <= 0.0f || th <= 0.0f) return;
    Color4B color(m_color.r, m_color.g, m_color.b, m_opacity);
    // Premultiplied texels already carry their alpha, so the tint must be scaled by the opacity
    // too, or a fading sprite would look too bright: red 200 at opacity 128 becomes 100.
    if (m_texture->hasPremultipliedAlpha()) {
        float a = m_opacity / 255.0f;
        color = Color4B(static_cast<unsigned char>(std::lround(m_color.r * a)),
                        static_cast<unsigned char>(std::lround(m_color.g * a)),
                        static_cast<unsigned char>(std::lround(m_color.b * a)), m_opacity);
    }
    std::vector<V3F_C4B_T2F_Quad> quads(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Rect& d = cells[i].dest;
        const Rect& s = cells[i].source;
        float u0 = s.getMinX() / tw, u1 = s.getMaxX() / tw;
        float v0 = s.getMinY() / th, v1 = s.getMaxY() / th;  // v0: top edge
        V3F_C4B_T2F_Quad& q = quads[i];
        q.bl.vertices = Vertex3F(d.getMinX(), d.getMinY());
        q.br.vertices = Vertex3F(d.getMaxX(), d.getMinY());
        q.tl.vertices = Vertex3F(d.getMinX(), d.getMaxY());
        q.tr.vertices = Vertex3F(d.getMaxX(), d.getMaxY());
        // Texture v grows downwards, so the bottom vertices take v1; swapping them would turn each
        // cell upside down.
        q.bl.texCoords = Tex2F(u0, v1);
        q.br.texCoords = Tex2F(u1, v1);
        q.tl.texCoords = Tex2F(u0, v0);
        q.tr.texCoords = Tex2F(u1, v0);
        q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = color;
    }
    renderer.drawQuads(m_texture, quads.data(), static_cast<int>(quads.size()), world, m_blendFunc, nullptr);
}

std::string Scale9Sprite::describeSelf() const { return m_texture ? "texture=" + m_texture->getKey() : ""; }

}  // namespace engine
