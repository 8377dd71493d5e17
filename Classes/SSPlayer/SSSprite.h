// Part sprite of the animation player: an ordinary sprite that can draw with
// the colour-blend program (corner colours mixed, multiplied, added or
// subtracted onto the picture, then scaled by the sprite's alpha).
#pragma once

#include <cstdint>

#include "engine/render/Renderer.h"
#include "engine/sprite/Sprite.h"

namespace engine {
class ShaderProgram;
class Texture2D;
}

namespace ssba {
// opacity / 255 for every opacity.
struct AlphaTable {
    float alpha[256];
    constexpr AlphaTable() : alpha() {
        for (int i = 0; i < 256; ++i) alpha[i] = static_cast<float>(i) / 255.0f;
    }
};
inline constexpr AlphaTable kAlphaOfOpacity{};
}  // namespace ssba

// 64-byte aligned, so that what a layout and a draw touch falls in as few
// cache lines as the members' order allows (see the members).
class alignas(64) SSSprite final : public engine::Sprite {
public:
    static SSSprite* create();
    bool init() override;

    // Switches to the colour-blend program (or back to the default one).
    // When the program cannot be had, the sprite keeps its default program
    // and stays disabled.
    void changeShaderProgram(bool enable);
    bool isCustomShaderProgramEnabled() const { return m_customShaderEnabled; }
    void setColorBlendFunc(int func) {
        if (func == m_colorBlendFunc) return;
        m_colorBlendFunc = func;
        touch();
    }
    int getColorBlendFunc() const { return m_colorBlendFunc; }
    // Alpha for the program: opacity / 255.
    float getAlpha() const { return alphaOf(getOpacity()); }
    // Corner colours used with the program (top-left, top-right, bottom-left, bottom-right).
    void setCornerColors(const engine::Color4B colors[4]);
    const engine::Color4B* getCornerColors() const { return m_cornerColors; }

    // Shows `rect` of the texture with a plain quad. Does nothing when the
    // sprite already shows exactly that (same rectangle and texture, corners
    // not moved since), so a part that keeps its picture costs nothing here.
    void showRect(const engine::Rect& rect) {
        if (m_corners == Corners::kPlain && showsRect(rect)) return;
        layOutRect(rect);
    }
    // Shows `rect` with its corners moved as moveCorners moves them; does
    // nothing when the sprite already shows exactly that.
    void showRect(const engine::Rect& rect, const int dx[4], const int dy[4]) {
        if (m_corners == Corners::kMovedOnce && showsRect(rect) && sameOffsets(dx, dy)) return;
        layOutRect(rect);
        moveCorners(dx, dy);
    }
    // Moves the quad's corners (top-left, top-right, bottom-left,
    // bottom-right) by (dx, -dy); the next showRect lays the quad out again.
    void moveCorners(const int dx[4], const int dy[4]);
    // Sets what setAnchorPoint, setRotation, Node::setScaleX/Y and
    // setPosition set, in one go.
    void place(const engine::Vec2& anchor, const Rotation& rotation, float scaleX, float scaleY,
               const engine::Vec2& position) {
        setRotation(rotation);
        using engine::detail::sameBits;
        if (sameBits(anchor, m_anchorPoint) && sameBits(scaleX, m_scaleX) && sameBits(scaleY, m_scaleY) &&
            sameBits(position, m_position))
            return;
        m_anchorPoint = anchor;
        m_scaleX = scaleX;
        m_scaleY = scaleY;
        m_position = position;
        markTransformDirty();
    }
    // What the player's layout with serial number `serial` showed: the key
    // of the rectangle (with moved corners) it gave the sprite.
    void noteLayout(unsigned long serial, uint32_t rectKey) {
        m_layoutSerial = serial;
        m_rectKey = rectKey;
    }
    // True when the sprite shows the rectangle of `rectKey` as that layout
    // left it: it was laid out in the layout numbered `since` or later and
    // nothing has changed it since the layout (see Node::markLaidOut).
    bool showsLaidOutRect(unsigned long since, uint32_t rectKey) const {
        return !isChangedSinceLayout() && m_layoutSerial >= since && m_rectKey == rectKey;
    }
    // Lays the quad out afresh (the corners are where the rectangle puts them).
    void setTextureRect(const engine::Rect& rect, bool rotated, const engine::Size& untrimmedSize) override {
        Sprite::setTextureRect(rect, rotated, untrimmedSize);
        m_corners = Corners::kPlain;
    }
    using Sprite::setTextureRect;

    // Keeps the local transform of the part record the player has just
    // laid the sprite out from (worked out once per record by a node given
    // the same size, anchor, rotation, scales and position), with the
    // sprite's additional transform on top as the node puts it: unless the
    // sprite ignores its anchor, the sprite need not work it out itself.
    // Call it after place() and the additional transform's setting.
    void keepRecordTransform(const engine::AffineTransform& transform) {
        if (isIgnoreAnchorPointForPosition()) return;
        if (hasAdditionalTransform()) return keepLocalTransform(getAdditionalTransform().concat(transform));
        keepLocalTransform(transform);
    }
    // What Sprite::draw does, for callers that know the sprite does not
    // draw with the colour-blend program.
    void drawPlain(engine::Renderer& renderer, const engine::AffineTransform& world) {
        Sprite::draw(renderer, world);
    }

    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override {
        // Most parts draw as plain sprites: that road stays short.
        if (!m_customShaderEnabled) return Sprite::draw(renderer, world);
        drawWithColorBlend(renderer, world);
    }

    // The process-wide colour-blend program: made on first use; once it has
    // failed (not linked, or a uniform missing) it is never tried again.
    static engine::ShaderProgram* colorBlendProgram();
    static constexpr const char* kProgramName = "SSColorBlend";
    // Forgets a failure and the program (tests).
    static void resetColorBlendProgram();

private:
    static float alphaOf(uint8_t opacity) { return ssba::kAlphaOfOpacity.alpha[opacity]; }
    void layOutRect(const engine::Rect& rect);
    bool showsRect(const engine::Rect& rect) const {
        return m_rectTexture == getTexture() && getTextureRect() == rect && !isTextureRectRotated() &&
               getContentSize() == rect.size;
    }
    bool sameOffsets(const int dx[4], const int dy[4]) const {
        for (int i = 0; i < 4; ++i) {
            if (dx[i] != m_movedDx[i] || dy[i] != m_movedDy[i]) return false;
        }
        return true;
    }
    void drawWithColorBlend(engine::Renderer& renderer, const engine::AffineTransform& world);

    // What every layout reads comes first, in the cache line that holds the
    // sprite's picture flags; what the colour-blend program's layout and
    // draw read follows in the next line, then the rest.
    unsigned long m_layoutSerial = 0;
    uint32_t m_rectKey = 0;
    bool m_customShaderEnabled = false;
    // The quad's corners: where the rectangle puts them, moved once by
    // m_movedDx/Dy from there, or moved some other way.
    enum class Corners : unsigned char { kPlain, kMovedOnce, kMoved };
    Corners m_corners = Corners::kPlain;
    bool m_uniformsSet = false;
    const engine::Texture2D* m_rectTexture = nullptr;  // the texture the quad was laid out for
    engine::Color4B m_cornerColors[4] = {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0},
                                         {255, 255, 255, 0}};
    int m_colorBlendFunc = 0;
    int m_uniformSelector = 0;
    float m_uniformAlpha = 1.0f;
    int* m_selectorEntry = nullptr;  // in m_uniforms, once made
    float* m_alphaEntry = nullptr;
    engine::ShaderProgram* m_defaultShaderProgram = nullptr;  // weak: the registry keeps it
    int m_movedDx[4] = {0, 0, 0, 0};
    int m_movedDy[4] = {0, 0, 0, 0};
    engine::Uniforms m_uniforms;  // what the last draw handed over
};
