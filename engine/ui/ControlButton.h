// Push button: a nine-slice background and a title node per state (states
// without their own fall back to the normal one), centred on each other.
//
// Size: a preferred size (both sides > 0) is the size of the background and
// of the button. Without one, the background is stretched to the title plus
// the margins so the plate fits the label; a button with neither title nor
// background is an invisible touch area of its preferred size.
//
// Pressed (highlighted) buttons zoom to 1.1 times their scale by default and
// go back on release.
#pragma once

#include <map>
#include <string>

#include "engine/ui/Control.h"

namespace engine {

class Scale9Sprite;

class ControlButton : public Control {
public:
    static ControlButton* create();
    static ControlButton* create(Scale9Sprite* background);
    static ControlButton* create(Node* titleLabel, Scale9Sprite* background);
    // Title in a TrueType label of that font and size; no background.
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);

    ControlButton();
    ~ControlButton() override;
    bool init() override;
    virtual bool initWithLabelAndBackgroundSprite(Node* titleLabel, Scale9Sprite* background);
    virtual bool initWithBackgroundSprite(Scale9Sprite* background);

    void setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state);
    // The state's own background, or the normal one.
    Scale9Sprite* getBackgroundSpriteForState(ControlState state) const;
    Scale9Sprite* getBackgroundSprite() const { return m_currentBackground; }

    void setTitleLabelForState(Node* label, ControlState state);
    Node* getTitleLabelForState(ControlState state) const;
    Node* getTitleLabel() const { return m_currentTitle; }
    // Sets the text of the state's title (a TrueType or bitmap-font label);
    // a state without its own label gets a copy of the normal TrueType label.
    void setTitleForState(const std::string& title, ControlState state);
    std::string getTitleForState(ControlState state) const;
    void setTitleColorForState(const Color3B& color, ControlState state);
    Color3B getTitleColorForState(ControlState state) const;

    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return m_preferredSize; }
    // Stretch the background to the title when there is no preferred size (default true).
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return m_adjustBackgroundImage; }
    // Room around the title, per side (default 24 horizontally, 12 vertically).
    void setMargins(float horizontal, float vertical);
    float getHorizontalMargin() const { return m_marginH; }
    float getVerticalMargin() const { return m_marginV; }
    void setLabelAnchorPoint(const Vec2& anchor);
    const Vec2& getLabelAnchorPoint() const { return m_labelAnchorPoint; }

    void setZoomOnTouchDown(bool zoom) { m_zoomOnTouchDown = zoom; }
    bool getZoomOnTouchDown() const { return m_zoomOnTouchDown; }
    // A touch began on this button and has not ended.
    bool isPushed() const { return m_pushed; }

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;
    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;

    bool ccTouchBegan(Touch* touch, Event* event) override;
    void ccTouchMoved(Touch* touch, Event* event) override;
    void ccTouchEnded(Touch* touch, Event* event) override;
    void ccTouchCancelled(Touch* touch, Event* event) override;
    void onExit() override;

    std::string describeSelf() const override;

protected:
    void needsLayout() override;
    void applyZoom();

private:
    std::map<ControlState, Scale9Sprite*> m_backgrounds;  // retained
    std::map<ControlState, Node*> m_titles;               // retained
    std::map<ControlState, Color3B> m_titleColors;
    Scale9Sprite* m_currentBackground = nullptr;
    Node* m_currentTitle = nullptr;
    Size m_preferredSize;
    bool m_adjustBackgroundImage = true;
    float m_marginH = 24.0f;
    float m_marginV = 12.0f;
    Vec2 m_labelAnchorPoint{0.5f, 0.5f};
    bool m_zoomOnTouchDown = true;
    bool m_zoomed = false;
    float m_baseScaleX = 1.0f;
    float m_baseScaleY = 1.0f;
    bool m_pushed = false;
    bool m_layingOut = false;
};

}  // namespace engine
