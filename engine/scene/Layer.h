// Layers: touch-enabled layer (one touch at a time), back-key delivery, and
// the colour layer.
#pragma once

#include "engine/scene/KeypadDispatcher.h"
#include "engine/scene/Node.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

class Layer : public Node, public TouchDelegate, public KeypadDelegate {
public:
    ENGINE_CREATE_FUNC(Layer)
    Layer();
    ~Layer() override;
    bool init() override;

    void onEnter() override;
    void onExit() override;

    // Touches: registered with the touch dispatcher while running and enabled.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return m_touchEnabled; }
    // Default 0. Changing it while registered re-registers.
    virtual void setTouchPriority(int priority);
    int getTouchPriority() const { return m_touchPriority; }
    // Default true.
    virtual void setSwallowsTouches(bool swallows);
    bool isSwallowsTouches() const { return m_swallowsTouches; }
    // Override to register differently (or not at all).
    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();

    bool ccTouchBegan(Touch* touch, Event* event) override { return false; }
    void ccTouchMoved(Touch* touch, Event* event) override {}
    void ccTouchEnded(Touch* touch, Event* event) override {}
    void ccTouchCancelled(Touch* touch, Event* event) override {}

    // Back key: delivered while running and enabled.
    virtual void setKeypadEnabled(bool enabled);
    bool isKeypadEnabled() const { return m_keypadEnabled; }
    void keyBackClicked() override {}
    void keyMenuClicked() override {}

protected:
    bool m_touchEnabled = false;
    bool m_keypadEnabled = false;
    bool m_touchRegistered = false;
    int m_touchPriority = 0;
    bool m_swallowsTouches = true;
};

// A coloured rectangle of the content size. Blending defaults to
// (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
class LayerColor : public Layer {
public:
    ENGINE_CREATE_FUNC(LayerColor)
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    bool init() override;
    virtual bool initWithColor(const Color4B& color);
    virtual bool initWithColor(const Color4B& color, float width, float height);

    void changeWidth(float width);
    void changeHeight(float height);
    void changeWidthAndHeight(float width, float height);

    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }

    void draw(Renderer& renderer, const AffineTransform& world) override;
    std::string describeSelf() const override;

protected:
    BlendFunc m_blendFunc = BlendFunc::alphaNonPremultiplied();
};

// Vertical (or along a vector) two-colour gradient.
class LayerGradient : public LayerColor {
public:
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& along);
    using LayerColor::initWithColor;
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& along);
    void setStartColor(const Color4B& c) { m_start = c; }
    void setEndColor(const Color4B& c) { m_end = c; }
    void draw(Renderer& renderer, const AffineTransform& world) override;

private:
    Color4B m_start;
    Color4B m_end;
    Vec2 m_along{0.0f, -1.0f};
};

}  // namespace engine
