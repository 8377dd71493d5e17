// Nine-slice sprite: a picture (or a rectangle of it) cut into a 3x3 grid by
// its cap insets. Corners keep their size, edges stretch along one axis and
// the centre stretches both ways when the preferred (content) size changes.
//
// Cap insets are the centre cell in the picture rectangle's own pixels
// (top-left origin). Zero insets mean the middle third on each axis. When the
// size is smaller than the two caps together, the caps shrink in proportion
// and the centre vanishes.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class Texture2D;
class SpriteFrame;

class Scale9Sprite : public Node {
public:
    // Empty (no picture; draws nothing).
    static Scale9Sprite* create();
    // All answer null when the picture cannot be loaded. A zero rect means the
    // whole picture.
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithTexture(Texture2D* texture, const Rect& rect = Rect(),
                                           const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect());
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());

    Scale9Sprite();
    ~Scale9Sprite() override;
    bool init() override;
    bool initWithTexture(Texture2D* texture, const Rect& rect, const Rect& capInsets);

    // The stretched size; same as setContentSize.
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return m_preferredSize; }
    void setContentSize(const Size& size) override;
    // Size of the picture rectangle before stretching.
    const Size& getOriginalSize() const { return m_originalSize; }
    void setCapInsets(const Rect& capInsets);
    // The insets in use (zero insets already turned into the middle third).
    const Rect& getCapInsets() const { return m_capInsets; }

    Texture2D* getTexture() const { return m_texture; }
    const Rect& getTextureRect() const { return m_rect; }
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; m_blendFuncSet = true; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    // One drawn cell: where it goes in node space and which texture pixels
    // (top-left origin) it shows. Empty cells are left out.
    struct Slice {
        Rect dest;
        Rect source;
    };
    std::vector<Slice> slices() const;

    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string describeSelf() const override;

private:
    Texture2D* m_texture = nullptr;  // retained
    Rect m_rect;
    Rect m_requestedInsets;
    Rect m_capInsets;
    Size m_originalSize;
    Size m_preferredSize;
    BlendFunc m_blendFunc = BlendFunc::alphaPremultiplied();
    bool m_blendFuncSet = false;
};

}  // namespace engine
