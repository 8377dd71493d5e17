/*
 * Rasterises a label's text on the CPU into one premultiplied RGBA texture and draws it as a
 * single quad. Changes to text, font, size, box or alignment go through relayout(); outline,
 * shadow and fill changes go straight to pictureChanged(). Both let go of the picture and mark it
 * dirty, and the next getTexture() or draw() builds a new one, so several changes in a row cost
 * one rasterisation. While sharing is on, labels with equal inputs hold the same texture through a
 * process-wide table that counts its holders.
 */
#include "engine/text/LabelTTF.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/platform/Texture2D.h"
#include "engine/render/Renderer.h"
#include "engine/text/GlyphBlend.h"

namespace engine {

namespace {

// Gives every texture a key of its own, starting at "label:1"; the atomic counter keeps keys
// distinct across threads.
std::string nextTextureKey() {
    static std::atomic<unsigned long> counter{0};
    return "label:" + std::to_string(++counter);
}

// Comparing and hashing the bits keeps equality and hash in step. As floats 0.0 and -0.0 are
// equal, but their bits differ, so here they count as two values.
std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every input of a label's rasterised bytes; labels of equal keys draw the
// same picture. Sizes are kept as their bits; the outline's colour counts
// only with an outline, the shadow's figures only with a shadow.
struct PictureKey {
    // Compared by address. As the table entry holds the face, that address can't pass to another
    // face while the key is in use.
    const FontFace* face = nullptr;  // the shared picture keeps it alive
    std::string text;
    std::uint32_t fontSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int hAlignment = 0;
    int vAlignment = 0;
    std::uint32_t stroke = 0;
    Color3B strokeColor;
    bool shadow = false;
    // Offsets are stored as the whole pixels used for drawing, so shadows at 1.6 and 2.2 both
    // become 2 and can share a picture.
    int shadowX = 0;
    int shadowY = 0;
    std::uint32_t shadowOpacity = 0;
    Color3B fill;

    // Must cover every field: one left out would let labels that look different share a picture.
    // The text comes last so that the cheap comparisons can fail first.
    bool operator==(const PictureKey& o) const {
        return face == o.face && fontSize == o.fontSize && width == o.width && height == o.height &&
               hAlignment == o.hAlignment && vAlignment == o.vAlignment && stroke == o.stroke &&
               strokeColor == o.strokeColor && shadow == o.shadow && shadowX == o.shadowX && shadowY == o.shadowY &&
               shadowOpacity == o.shadowOpacity && fill == o.fill && text == o.text;
    }
};

struct PictureKeyHash {
    std::size_t operator()(const PictureKey& k) const {
        std::size_t h = std::hash<std::string>()(k.text);
        // Each step depends on the hash so far, so the order of the values matters and swapping
        // width and height normally gives another hash.
        auto mix = [&h](std::size_t v) { h ^= v + static_cast<std::size_t>(0x9e3779b97f4a7c15ull) + (h << 6) + (h >> 2); };
        mix(reinterpret_cast<std::uintptr_t>(k.face));
        mix(k.fontSize);
        mix(k.width);
        mix(k.height);
        mix(static_cast<std::size_t>(k.hAlignment) << 4 | static_cast<std::size_t>(k.vAlignment));
        mix(k.stroke);
        mix(static_cast<std::size_t>(k.strokeColor.r) << 16 | static_cast<std::size_t>(k.strokeColor.g) << 8 |
            k.strokeColor.b);
        mix(static_cast<std::size_t>(k.shadow));
        mix(static_cast<std::uint32_t>(k.shadowX));
        mix(static_cast<std::uint32_t>(k.shadowY));
        mix(k.shadowOpacity);
        mix(static_cast<std::size_t>(k.fill.r) << 16 | static_cast<std::size_t>(k.fill.g) << 8 | k.fill.b);
        return h;
    }
};

}  // namespace

struct LabelTTF::SharedPicture {
    std::shared_ptr<FontFace> face;
    Texture2D* texture = nullptr;  // retained
    // Number of labels using this picture; the last one to leave removes the entry. Read and
    // changed under the table's mutex.
    std::size_t holders = 0;
    // Points at the map's own copy of the key, so a label can find its entry without rebuilding
    // the key. Elements of an unordered_map don't move on a rehash, so the pointer lasts as long
    // as the entry.
    const PictureKey* key = nullptr;  // in the table
};

namespace {

// The pictures held by labels now. Made once and never freed, so labels let
// go safely at any time up to the end of the process.
struct SharedPictures {
    // Guards the table and the holder counts. The sharing switch is atomic and is read without it.
    std::mutex mutex;
    std::unordered_map<PictureKey, std::unique_ptr<LabelTTF::SharedPicture>, PictureKeyHash> held;
    std::atomic<bool> sharing{true};
};

SharedPictures& sharedPictures() {
    static SharedPictures* pictures = new SharedPictures();
    return *pictures;
}

// Premultiplied "over" of a coverage bitmap in one colour.
void blit(std::vector<unsigned char>& rgba, int texW, int texH, const GlyphBitmap& g, int col, int row,
          const Color3B& color, float alphaScale) {
    // Clips the columns once for all rows. A glyph 10 wide at column -3 on a texture 5 wide gives
    // x0 = 3 and x1 = 8, which fills texture columns 0 to 4.
    const int x0 = std::max(0, -col);
    const int x1 = std::min(g.width, texW - col);
    if (x0 >= x1) return;
    // Full strength takes the whole-number blend, which yields the same bytes as the float one; a
    // fainter shadow needs the float form.
    const bool whole = alphaScale == 1.0f;
    for (int y = 0; y < g.height; ++y) {
        int ty = row + y;
        if (ty < 0 || ty >= texH) continue;
        const unsigned char* coverage = &g.alpha[static_cast<std::size_t>(y) * g.width];
        const std::size_t rowStart = static_cast<std::size_t>(ty) * static_cast<std::size_t>(texW);
        for (int x = x0; x < x1; ++x) {
            const int coverageAt = coverage[x];
            if (coverageAt == 0) continue;
            unsigned char* p = &rgba[(rowStart + static_cast<std::size_t>(col + x)) * 4];
            if (whole) {
                p[0] = glyphblend::over(color.r, coverageAt, p[0]);
                p[1] = glyphblend::over(color.g, coverageAt, p[1]);
                p[2] = glyphblend::over(color.b, coverageAt, p[2]);
                // Alpha is blended as a channel of colour 255, which keeps the pixel
                // premultiplied. Red 200 at coverage 128 on an empty pixel gives red 100 and alpha
                // 128.
                p[3] = glyphblend::over(255, coverageAt, p[3]);
                continue;
            }
            const float a = coverageAt / 255.0f * alphaScale;
            if (a <= 0.0f) continue;
            p[0] = glyphblend::overScaled(color.r, a, p[0]);
            p[1] = glyphblend::overScaled(color.g, a, p[1]);
            p[2] = glyphblend::overScaled(color.b, a, p[2]);
            p[3] = glyphblend::overScaled(255, a, p[3]);
        }
    }
}

}  // namespace

LabelTTF* LabelTTF::create() {
    auto* label = new LabelTTF();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize) {
    return create(text, fontName, fontSize, Size(), TextHAlignment::CENTER, TextVAlignment::TOP);
}

LabelTTF* LabelTTF::create(const std::string& text, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new LabelTTF();
    if (label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

LabelTTF::LabelTTF() { m_anchorPoint = Vec2(0.5f, 0.5f); }

LabelTTF::~LabelTTF() { dropPicture(); }

// Takes effect at the next texture build; pictures already held stay as they are.
void LabelTTF::setSharingPictures(bool on) { sharedPictures().sharing = on; }

bool LabelTTF::isSharingPictures() { return sharedPictures().sharing; }

std::size_t LabelTTF::sharedPictureCount() {
    SharedPictures& pictures = sharedPictures();
    std::lock_guard<std::mutex> lock(pictures.mutex);
    return pictures.held.size();
}

// A shared picture is left by lowering its holder count, a private one by releasing the label's
// own reference. In the shared case m_texture merely borrows the table's texture, so it isn't
// released for each label.
void LabelTTF::dropPicture() {
    if (m_shared) {
        SharedPictures& pictures = sharedPictures();
        std::lock_guard<std::mutex> lock(pictures.mutex);
        if (--m_shared->holders == 0) {
            // Copied out first, because the erase below destroys the object m_shared points to.
            Texture2D* texture = m_shared->texture;
            pictures.held.erase(pictures.held.find(*m_shared->key));
            texture->release();
        }
        m_shared = nullptr;
    } else if (m_texture) {
        m_texture->release();
    }
    m_texture = nullptr;
}

// The old picture is let go at once, not at the next draw, so a changed label that isn't drawn
// holds no texture.
void LabelTTF::pictureChanged() {
    dropPicture();
    m_textureDirty = true;
}

bool LabelTTF::init() { return initWithString("", "", 12.0f); }

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize) {
    return initWithString(text, fontName, fontSize, Size(), TextHAlignment::CENTER, TextVAlignment::TOP);
}

bool LabelTTF::initWithString(const std::string& text, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (!Node::init()) return false;
    // Written as a negated comparison so that NaN is refused too; the second test refuses
    // infinity.
    if (!(fontSize > 0.0f) || !std::isfinite(fontSize)) return false;
    m_text = text;
    m_fontName = fontName;
    m_fontSize = fontSize;
    // With 0 as the first argument, std::max returns 0 for NaN as well as for negative sizes.
    m_dimensions = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    m_face = FontFace::find(fontName);
    relayout();
    return true;
}

// Recomputes the layout and everything derived from it. The picture has to go as well, since it
// was placed from the old glyph positions. The face is looked up here if the label has none yet.
void LabelTTF::relayout() {
    if (!m_face) m_face = FontFace::find(m_fontName);
    TextLayoutOptions options;
    options.dimensions = m_dimensions;
    options.hAlignment = m_hAlignment;
    options.vAlignment = m_vAlignment;
    m_layout = TextLayout::layout(m_text, m_face->metrics(m_fontSize), options);
    pictureChanged();
    Node::setContentSize(m_layout.size);
}

void LabelTTF::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    relayout();
}

void LabelTTF::setFontName(const std::string& fontName) {
    // The same name still goes on to a lookup while no face has been found.
    if (fontName == m_fontName && m_face) return;
    m_fontName = fontName;
    m_face = FontFace::find(fontName);
    relayout();
}

void LabelTTF::setFontSize(float fontSize) {
    // An unusable size is ignored and the label keeps its present one.
    if (!(fontSize > 0.0f) || !std::isfinite(fontSize) || fontSize == m_fontSize) return;
    m_fontSize = fontSize;
    relayout();
}

void LabelTTF::setDimensions(const Size& dimensions) {
    Size d(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    if (d == m_dimensions) return;
    m_dimensions = d;
    relayout();
}

void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    if (alignment == m_hAlignment) return;
    m_hAlignment = alignment;
    relayout();
}

void LabelTTF::setVerticalAlignment(TextVAlignment alignment) {
    if (alignment == m_vAlignment) return;
    m_vAlignment = alignment;
    relayout();
}

void LabelTTF::enableStroke(const Color3B& color, float size, bool update) {
    // A zero, negative or non-finite size turns the outline off. Outline and shadow don't alter
    // the layout or content size; the texture gets wider margins instead.
    m_strokeEnabled = size > 0.0f && std::isfinite(size);
    m_strokeColor = color;
    m_strokeSize = m_strokeEnabled ? size : 0.0f;
    pictureChanged();
}

void LabelTTF::disableStroke(bool update) {
    m_strokeEnabled = false;
    pictureChanged();
}

void LabelTTF::enableShadow(const Size& offset, float opacity, float blur, bool update) {
    if (!std::isfinite(opacity)) opacity = 0.0f;
    // Values above 1 are read on a 0-255 scale: 128 becomes about 0.5, while 1 itself means fully
    // opaque. The clamp below catches what is still too large, such as 510, which comes to 2.
    if (opacity > 1.0f) opacity /= 255.0f;
    m_shadowEnabled = true;
    // Non-finite offsets become 0 because they are later rounded to integers, which has no defined
    // result for them.
    m_shadowOffset = Size(std::isfinite(offset.width) ? offset.width : 0.0f,
                          std::isfinite(offset.height) ? offset.height : 0.0f);
    m_shadowOpacity = std::clamp(opacity, 0.0f, 1.0f);
    pictureChanged();
}

void LabelTTF::disableShadow(bool update) {
    m_shadowEnabled = false;
    pictureChanged();
}

void LabelTTF::setFontFillColor(const Color3B& color, bool update) {
    // This colour is baked into the pixels and needs a new picture, unlike m_color, which draw()
    // puts into the quad's vertices.
    m_fillColor = color;
    pictureChanged();
}

Texture2D* LabelTTF::getTexture() {
    if (m_textureDirty) rebuildTexture();
    return m_texture;
}

void LabelTTF::rebuildTexture() {
    // Cleared before the early returns, so an empty or oversized label isn't tried again on every
    // draw, only after its next change.
    m_textureDirty = false;
    dropPicture();
    m_textureRect = Rect();
    if (m_layout.glyphs.empty() || m_layout.size.width <= 0.0f || m_layout.size.height <= 0.0f) return;

    const float stroke = m_strokeEnabled ? m_strokeSize : 0.0f;
    // Room for the outline plus one spare pixel on each side: an outline of 1.5 gives 3, none
    // gives 1.
    const int strokePad = static_cast<int>(std::ceil(stroke)) + 1;
    const int dx = m_shadowEnabled ? static_cast<int>(std::lround(m_shadowOffset.width)) : 0;
    const int dy = m_shadowEnabled ? static_cast<int>(std::lround(m_shadowOffset.height)) : 0;
    // The margin grows on the side the shadow falls, with positive dy pointing up. Without an
    // outline, an offset of (3, -2) gives left 1, right 4, top 1 and bottom 3.
    const int padL = strokePad + std::max(0, -dx);
    const int padR = strokePad + std::max(0, dx);
    const int padT = strokePad + std::max(0, dy);
    const int padB = strokePad + std::max(0, -dy);
    const int boxW = static_cast<int>(std::ceil(m_layout.size.width));
    const int boxH = static_cast<int>(std::ceil(m_layout.size.height));
    const int texW = boxW + padL + padR;
    const int texH = boxH + padT + padB;
    constexpr int kMaxSide = 4096;
    // Past this limit the label has no texture and draws nothing. It also caps the pixel buffer at
    // 64 MiB.
    if (texW <= 0 || texH <= 0 || texW > kMaxSide || texH > kMaxSide) return;
    const float top = m_layout.size.height + static_cast<float>(padT);  // node y of the top pixel row

    // Returns the texture without keeping a reference for the label, so both callers retain it.
    // Null means that it could not be made.
    auto rasterise = [&]() -> Texture2D* {
        std::vector<unsigned char> rgba(static_cast<std::size_t>(texW) * texH * 4, 0);
        FontFace& face = *m_face;
        auto place = [&](const GlyphPlacement& g, const GlyphBitmap& bm, int& col, int& row) {
            // The pen position is rounded before the bitmap's own offset is added, so a glyph's
            // outline and fill share one origin and line up. Rows count down from the top: with
            // top 21, baseline 5 and a bitmap top of 12, the first row is 16 - 12 = 4.
            col = static_cast<int>(std::lround(g.x + static_cast<float>(padL))) + bm.left;
            row = static_cast<int>(std::lround(top - g.baseline)) - bm.top;
        };
        // Passes: every shadow, then every outline, then every fill, so no
        // glyph's shadow or outline covers its neighbour's fill.
        if (m_shadowEnabled && m_shadowOpacity > 0.0f) {
            for (const GlyphPlacement& g : m_layout.glyphs) {
                // Uses the outlined shape, so the shadow matches the whole silhouette. The bitmap
                // is valid until the next call on the face and is therefore blitted before the
                // next glyph is fetched.
                const GlyphBitmap* bm = face.glyph(g.code, m_fontSize, stroke);
                if (!bm) continue;
                int col, row;
                place(g, *bm, col, row);
                // Rows run downwards, so an upward shadow offset is subtracted.
                blit(rgba, texW, texH, *bm, col + dx, row - dy, Color3B::black(), m_shadowOpacity);
            }
        }
        if (stroke > 0.0f) {
            for (const GlyphPlacement& g : m_layout.glyphs) {
                const GlyphBitmap* bm = face.glyph(g.code, m_fontSize, stroke);
                if (!bm) continue;
                int col, row;
                place(g, *bm, col, row);
                blit(rgba, texW, texH, *bm, col, row, m_strokeColor, 1.0f);
            }
        }
        for (const GlyphPlacement& g : m_layout.glyphs) {
            const GlyphBitmap* bm = face.glyph(g.code, m_fontSize, 0.0f);
            if (!bm) continue;
            int col, row;
            place(g, *bm, col, row);
            blit(rgba, texW, texH, *bm, col, row, m_fillColor, 1.0f);
        }
        return Texture2D::createWithData(rgba.data(), texW, texH, nextTextureKey(), true);
    };

    SharedPictures& pictures = sharedPictures();
    if (pictures.sharing) {
        PictureKey key;
        key.face = m_face.get();
        key.text = m_text;
        key.fontSize = bitsOf(m_fontSize);
        key.width = bitsOf(m_dimensions.width);
        key.height = bitsOf(m_dimensions.height);
        key.hAlignment = static_cast<int>(m_hAlignment);
        key.vAlignment = static_cast<int>(m_vAlignment);
        key.stroke = bitsOf(stroke);
        if (stroke > 0.0f) key.strokeColor = m_strokeColor;
        key.shadow = m_shadowEnabled;
        if (m_shadowEnabled) {
            key.shadowX = dx;
            key.shadowY = dy;
            key.shadowOpacity = bitsOf(m_shadowOpacity);
        }
        key.fill = m_fillColor;
        // Held during rasterising too, so two threads wanting the same picture can't both build
        // it. The second waits and then finds the entry.
        std::lock_guard<std::mutex> lock(pictures.mutex);
        auto found = pictures.held.find(key);
        if (found == pictures.held.end()) {
            Texture2D* texture = rasterise();
            // A failure leaves no entry behind in the table.
            if (!texture) return;
            // The table's single reference, however many labels hold the picture; dropPicture()
            // releases it with the last holder.
            texture->retain();
            auto picture = std::make_unique<SharedPicture>();
            picture->face = m_face;
            picture->texture = texture;
            found = pictures.held.emplace(std::move(key), std::move(picture)).first;
            // Can be set only now, since the key was moved into the map and has its final address
            // there.
            found->second->key = &found->first;
        }
        m_shared = found->second.get();
        ++m_shared->holders;
        m_texture = m_shared->texture;
    } else {
        m_texture = rasterise();
        if (!m_texture) return;
        m_texture->retain();
    }
    // The picture's place in node space, margins included. For a layout 20.4 high with margins of
    // 1, the texture is 23 rows, the top lies at 21.4 and the bottom at -1.6.
    m_textureRect = Rect(static_cast<float>(-padL), top - static_cast<float>(texH), static_cast<float>(texW),
                         static_cast<float>(texH));
}

void LabelTTF::draw(Renderer& renderer, const AffineTransform& world) {
    Texture2D* texture = getTexture();
    if (!texture) return;
    const Rect& r = m_textureRect;
    const float a = m_opacity / 255.0f;
    // The tint is multiplied by the opacity to match the premultiplied texture: red 200 at opacity
    // 128 becomes 100.
    Color4B c(static_cast<unsigned char>(std::lround(m_color.r * a)),
              static_cast<unsigned char>(std::lround(m_color.g * a)),
              static_cast<unsigned char>(std::lround(m_color.b * a)), m_opacity);
    V3F_C4B_T2F_Quad quad;
    quad.bl.vertices = Vertex3F(r.getMinX(), r.getMinY());
    quad.br.vertices = Vertex3F(r.getMaxX(), r.getMinY());
    quad.tl.vertices = Vertex3F(r.getMinX(), r.getMaxY());
    quad.tr.vertices = Vertex3F(r.getMaxX(), r.getMaxY());
    // The first pixel row is the top of the text, so the bottom corners take v = 1.
    quad.bl.texCoords = Tex2F(0.0f, 1.0f);
    quad.br.texCoords = Tex2F(1.0f, 1.0f);
    quad.tl.texCoords = Tex2F(0.0f, 0.0f);
    quad.tr.texCoords = Tex2F(1.0f, 0.0f);
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = c;
    renderer.drawQuads(texture, &quad, 1, world, m_blendFunc, nullptr);
}

std::string LabelTTF::describeSelf() const {
    char size[32];
    std::snprintf(size, sizeof size, "%g", m_fontSize);
    // Names the fake face as such, whatever font was asked for, so a description shows when no
    // real font is in use.
    std::string font = m_face && m_face->isFake() ? "fake" : m_fontName;
    return "text=\"" + m_text + "\" font=" + font + " size=" + size;
}

}  // namespace engine
