// Part sprite of the animation player: an ordinary sprite that can draw with
// the colour-blend program (corner colours mixed, multiplied, added or
// subtracted onto the picture, then scaled by the sprite's alpha).
#pragma once

#include "engine/render/Renderer.h"
#include "engine/sprite/Sprite.h"

namespace engine {
class ShaderProgram;
class Texture2D;
}

class SSSprite final : public engine::Sprite {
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
    // The usual opacity, and alpha = opacity / 255 for the program.
    void setOpacity(uint8_t opacity) override {
        Sprite::setOpacity(opacity);
        m_alpha = static_cast<float>(opacity) / 255.0f;
    }
    float getAlpha() const { return m_alpha; }
    // Corner colours used with the program (top-left, top-right, bottom-left, bottom-right).
    void setCornerColors(const engine::Color4B colors[4]);
    const engine::Color4B* getCornerColors() const { return m_cornerColors; }

    // Shows `rect` of the texture with a plain quad. Does nothing when the
    // sprite already shows exactly that (same rectangle and texture, corners
    // not moved since), so a part that keeps its picture costs nothing here.
    void showRect(const engine::Rect& rect) {
        if (!m_cornersMoved && m_rectTexture == getTexture() && getTextureRect() == rect && !isTextureRectRotated() &&
            getContentSize() == rect.size) {
            return;
        }
        layOutRect(rect);
    }
    // Moves the quad's corners (top-left, top-right, bottom-left,
    // bottom-right) by (dx, -dy); the next showRect lays the quad out again.
    void moveCorners(const int dx[4], const int dy[4]);

    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override;

    // The process-wide colour-blend program: made on first use; once it has
    // failed (not linked, or a uniform missing) it is never tried again.
    static engine::ShaderProgram* colorBlendProgram();
    static constexpr const char* kProgramName = "SSColorBlend";
    // Forgets a failure and the program (tests).
    static void resetColorBlendProgram();

private:
    void layOutRect(const engine::Rect& rect);
    void drawWithColorBlend(engine::Renderer& renderer, const engine::AffineTransform& world);

    engine::ShaderProgram* m_defaultShaderProgram = nullptr;  // weak: the registry keeps it
    bool m_customShaderEnabled = false;
    float m_alpha = 1.0f;
    int m_colorBlendFunc = 0;
    const engine::Texture2D* m_rectTexture = nullptr;  // the texture the quad was laid out for
    bool m_cornersMoved = false;
    engine::Uniforms m_uniforms;  // what the last draw handed over
    bool m_uniformsSet = false;
    int m_uniformSelector = 0;
    float m_uniformAlpha = 1.0f;
    engine::Color4B m_cornerColors[4] = {{255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0},
                                         {255, 255, 255, 0}};
};
