#include "engine/ui/ControlButton.h"

#include <algorithm>

#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/Scale9Sprite.h"

namespace engine {

namespace {
constexpr float kZoomFactor = 1.1f;

template <class Init>
ControlButton* make(Init init) {
    auto* b = new ControlButton();
    if (init(b)) {
        b->autorelease();
        return b;
    }
    delete b;
    return nullptr;
}

Size displayedSize(const Node* n) {
    const Size& s = n->getContentSize();
    return Size(s.width * std::abs(n->getScaleX()), s.height * std::abs(n->getScaleY()));
}
}  // namespace

ControlButton* ControlButton::create() {
    return make([](ControlButton* b) { return b->init(); });
}

ControlButton* ControlButton::create(Scale9Sprite* background) {
    return make([background](ControlButton* b) { return b->initWithBackgroundSprite(background); });
}

ControlButton* ControlButton::create(Node* titleLabel, Scale9Sprite* background) {
    return make([=](ControlButton* b) { return b->initWithLabelAndBackgroundSprite(titleLabel, background); });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    LabelTTF* label = LabelTTF::create(title, fontName, fontSize);
    if (!label) return nullptr;
    return create(label, nullptr);
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() {
    for (auto& entry : m_backgrounds) entry.second->release();
    for (auto& entry : m_titles) entry.second->release();
}

bool ControlButton::init() { return initWithLabelAndBackgroundSprite(nullptr, nullptr); }

bool ControlButton::initWithBackgroundSprite(Scale9Sprite* background) {
    return initWithLabelAndBackgroundSprite(nullptr, background);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* titleLabel, Scale9Sprite* background) {
    if (!Control::init()) return false;
    m_layingOut = true;  // one layout at the end
    if (background) setBackgroundSpriteForState(background, ControlState::NORMAL);
    if (titleLabel) setTitleLabelForState(titleLabel, ControlState::NORMAL);
    m_layingOut = false;
    needsLayout();
    return true;
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, ControlState state) {
    auto it = m_backgrounds.find(state);
    Scale9Sprite* old = it == m_backgrounds.end() ? nullptr : it->second;
    if (old == sprite) return;
    if (sprite) {
        sprite->retain();
        if (sprite->getParent() != this) {
            sprite->removeFromParent();
            addChild(sprite, 0);
        }
        m_backgrounds[state] = sprite;
    } else {
        m_backgrounds.erase(state);
    }
    if (old) {
        bool stillUsed = false;
        for (auto& entry : m_backgrounds) stillUsed = stillUsed || entry.second == old;
        if (!stillUsed) old->removeFromParentAndCleanup(true);
        if (m_currentBackground == old) m_currentBackground = nullptr;
        old->release();
    }
    needsLayout();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(ControlState state) const {
    auto it = m_backgrounds.find(state);
    if (it != m_backgrounds.end()) return it->second;
    it = m_backgrounds.find(ControlState::NORMAL);
    return it == m_backgrounds.end() ? nullptr : it->second;
}

void ControlButton::setTitleLabelForState(Node* label, ControlState state) {
    auto it = m_titles.find(state);
    Node* old = it == m_titles.end() ? nullptr : it->second;
    if (old == label) return;
    if (label) {
        label->retain();
        if (label->getParent() != this) {
            label->removeFromParent();
            addChild(label, 1);
        }
        m_titles[state] = label;
    } else {
        m_titles.erase(state);
    }
    if (old) {
        bool stillUsed = false;
        for (auto& entry : m_titles) stillUsed = stillUsed || entry.second == old;
        if (!stillUsed) old->removeFromParentAndCleanup(true);
        if (m_currentTitle == old) m_currentTitle = nullptr;
        old->release();
    }
    needsLayout();
}

Node* ControlButton::getTitleLabelForState(ControlState state) const {
    auto it = m_titles.find(state);
    if (it != m_titles.end()) return it->second;
    it = m_titles.find(ControlState::NORMAL);
    return it == m_titles.end() ? nullptr : it->second;
}

void ControlButton::setTitleForState(const std::string& title, ControlState state) {
    auto it = m_titles.find(state);
    Node* label = it == m_titles.end() ? nullptr : it->second;
    if (!label) {
        auto* normal = dynamic_cast<LabelTTF*>(getTitleLabelForState(ControlState::NORMAL));
        if (normal) {
            LabelTTF* copy = LabelTTF::create(title, normal->getFontName(), normal->getFontSize());
            if (copy) setTitleLabelForState(copy, state);
        } else if (state == ControlState::NORMAL) {
            LabelTTF* fresh = LabelTTF::create(title, "", 12.0f);
            if (fresh) setTitleLabelForState(fresh, state);
        }
        return;
    }
    if (auto* ttf = dynamic_cast<LabelTTF*>(label)) ttf->setString(title);
    else if (auto* bm = dynamic_cast<LabelBMFont*>(label)) bm->setString(title);
    needsLayout();
}

std::string ControlButton::getTitleForState(ControlState state) const {
    Node* label = getTitleLabelForState(state);
    if (auto* ttf = dynamic_cast<LabelTTF*>(label)) return ttf->getString();
    if (auto* bm = dynamic_cast<LabelBMFont*>(label)) return bm->getString();
    return std::string();
}

void ControlButton::setTitleColorForState(const Color3B& color, ControlState state) {
    m_titleColors[state] = color;
    needsLayout();
}

Color3B ControlButton::getTitleColorForState(ControlState state) const {
    auto it = m_titleColors.find(state);
    if (it != m_titleColors.end()) return it->second;
    it = m_titleColors.find(ControlState::NORMAL);
    return it == m_titleColors.end() ? Color3B::white() : it->second;
}

void ControlButton::setPreferredSize(const Size& size) {
    m_preferredSize = Size(std::max(0.0f, size.width), std::max(0.0f, size.height));
    needsLayout();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    m_adjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::setMargins(float horizontal, float vertical) {
    m_marginH = horizontal;
    m_marginV = vertical;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchor) {
    m_labelAnchorPoint = anchor;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    applyZoom();
}

void ControlButton::setSelected(bool selected) {
    Control::setSelected(selected);
    applyZoom();
}

void ControlButton::setHighlighted(bool highlighted) {
    Control::setHighlighted(highlighted);
    applyZoom();
}

void ControlButton::applyZoom() {
    bool want = m_zoomOnTouchDown && m_highlighted && m_enabled && !m_selected;
    if (want == m_zoomed) return;
    if (want) {
        m_baseScaleX = m_scaleX;
        m_baseScaleY = m_scaleY;
        setScaleX(m_baseScaleX * kZoomFactor);
        setScaleY(m_baseScaleY * kZoomFactor);
    } else {
        setScaleX(m_baseScaleX);
        setScaleY(m_baseScaleY);
    }
    m_zoomed = want;
}

void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    for (auto& entry : m_backgrounds) entry.second->setOpacity(opacity);
    for (auto& entry : m_titles) entry.second->setOpacity(opacity);
}

void ControlButton::setColor(const Color3B& color) {
    Control::setColor(color);
    for (auto& entry : m_backgrounds) entry.second->setColor(color);
    if (m_titleColors.empty())
        for (auto& entry : m_titles) entry.second->setColor(color);
}

void ControlButton::needsLayout() {
    if (m_layingOut) return;
    m_layingOut = true;
    const ControlState state = getState();
    Scale9Sprite* background = getBackgroundSpriteForState(state);
    Node* title = getTitleLabelForState(state);
    for (auto& entry : m_backgrounds) entry.second->setVisible(entry.second == background);
    for (auto& entry : m_titles) entry.second->setVisible(entry.second == title);
    m_currentBackground = background;
    m_currentTitle = title;

    if (title && !m_titleColors.empty()) title->setColor(getTitleColorForState(state));
    Size titleSize;
    if (title) {
        title->setAnchorPoint(m_labelAnchorPoint);
        titleSize = displayedSize(title);
    }
    const bool havePreferred = m_preferredSize.width > 0.0f && m_preferredSize.height > 0.0f;
    Size backgroundSize;
    if (background) {
        if (havePreferred) {
            background->setPreferredSize(m_preferredSize);
        } else if (m_adjustBackgroundImage && title) {
            background->setPreferredSize(
                Size(titleSize.width + 2.0f * m_marginH, titleSize.height + 2.0f * m_marginV));
        }
        backgroundSize = displayedSize(background);
    }
    Size content;
    if (background || title) {
        content.width = std::max(titleSize.width, backgroundSize.width);
        content.height = std::max(titleSize.height, backgroundSize.height);
        if (havePreferred && !background) {
            content.width = std::max(content.width, m_preferredSize.width);
            content.height = std::max(content.height, m_preferredSize.height);
        }
    } else {
        content = m_preferredSize;
    }
    Node::setContentSize(content);
    const Vec2 centre(content.width * 0.5f, content.height * 0.5f);
    if (title) title->setPosition(centre);
    if (background) background->setPosition(centre);
    m_layingOut = false;
}

bool ControlButton::ccTouchBegan(Touch* touch, Event* event) {
    if (m_pushed || !canClaimTouch(touch)) return false;
    m_pushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(ControlEvent::TOUCH_DOWN);
    return true;
}

void ControlButton::ccTouchMoved(Touch* touch, Event* event) {
    if (!m_pushed) return;
    if (!m_enabled || m_selected) {
        if (m_highlighted) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    if (inside && !m_highlighted) {
        setHighlighted(true);
        sendActionsForControlEvents(ControlEvent::DRAG_ENTER);
    } else if (inside) {
        sendActionsForControlEvents(ControlEvent::DRAG_INSIDE);
    } else if (m_highlighted) {
        setHighlighted(false);
        sendActionsForControlEvents(ControlEvent::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(ControlEvent::DRAG_OUTSIDE);
    }
}

void ControlButton::ccTouchEnded(Touch* touch, Event* event) {
    if (!m_pushed) return;
    const bool inside = isTouchInside(touch);  // before the zoom goes back
    m_pushed = false;
    setHighlighted(false);
    if (!m_enabled) return;
    sendActionsForControlEvents(inside ? ControlEvent::TOUCH_UP_INSIDE : ControlEvent::TOUCH_UP_OUTSIDE);
}

void ControlButton::ccTouchCancelled(Touch* touch, Event* event) {
    if (!m_pushed) return;
    m_pushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(ControlEvent::TOUCH_CANCEL);
}

void ControlButton::onExit() {
    if (m_pushed) {  // the touch will not reach a control that left the scene
        m_pushed = false;
        setHighlighted(false);
    }
    Control::onExit();
}

std::string ControlButton::describeSelf() const {
    static const char* names[] = {"normal", "highlighted", "disabled", "selected"};
    unsigned s = static_cast<unsigned>(getState());
    const char* name = s == 1 ? names[0] : s == 2 ? names[1] : s == 4 ? names[2] : names[3];
    std::string title = getTitleForState(getState());
    return std::string("state=") + name + (title.empty() ? "" : " title=\"" + title + "\"");
}

}  // namespace engine
