/*
 * Creates the text buttons, labels and edit boxes of the early friend pages and attaches each to
 * the given parent. Each helper returns null, with nothing added, if its node cannot be made.
 * Sizes are scaled here but positions are used as given, so callers convert those first.
 * SendButtonSwitch is an edit box delegate that ties a button's touches to the box's text.
 */
#include "Friend/FriendPrototypeKit.h"

#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/Scale9Sprite.h"

namespace FriendPrototypeKit {

engine::ControlButton* textButton(engine::Node* parent, const std::string& text, const engine::Vec2& at, engine::Ref* target,
                                  engine::SEL_CCControlHandler action) {
    engine::ControlButton* b = misc::createControlButton(text, misc::getScreenRate(24));
    if (!b) return nullptr;
    b->setPosition(at);
    // Without an action the button is still shown but has no handler.
    if (action) b->addTargetWithActionForControlEvents(target, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    parent->addChild(b, 2);
    return b;
}

engine::LabelTTF* label(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                        const engine::Color3B& colour) {
    engine::LabelTTF* l = engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(size));
    if (!l) return nullptr;
    l->setColor(colour);
    l->enableShadow(engine::Size(2, -2), 1.0f, 0.0f);
    l->setPosition(at);
    parent->addChild(l, 1);
    return l;
}

engine::EditBox* editBox(engine::Node* parent, const std::string& picture, const engine::Vec2& at, int maxLength,
                         const std::string& placeholder, engine::EditBoxDelegate* delegate) {
    engine::Scale9Sprite* background = engine::Scale9Sprite::create(picture);
    // The stock background is tried when the requested picture does not load; if both fail there
    // is no box.
    if (!background) background = engine::Scale9Sprite::create("bic/misc/window/editboxbg.png");
    engine::EditBox* box =
        background ? engine::EditBox::create(engine::Size(misc::getScreenRate(300), misc::getScreenRate(50)), background) : nullptr;
    if (!box) return nullptr;
    box->setPosition(at);
    box->setInputMode(engine::EditBoxInputMode::EMAIL_ADDRESS);
    // Zero or a negative length sets no limit.
    if (maxLength > 0) box->setMaxLength(maxLength);
    box->setPlaceHolder(placeholder);
    box->setFontColor(engine::Color3B(0, 0, 0));
    box->setDelegate(delegate);
    parent->addChild(box, 2);
    return box;
}

}  // namespace FriendPrototypeKit

void SendButtonSwitch::setButton(engine::ControlButton* button) {
    m_button.reset(button);
    // Touches start off, before any text change has been reported.
    if (button) button->setTouchEnabled(false);
}

void SendButtonSwitch::editBoxTextChanged(engine::EditBox*, const std::string& text) {
    // Text is not trimmed, so a single space turns touches on; deleting it turns them off again.
    if (engine::ControlButton* b = m_button.get()) b->setTouchEnabled(!text.empty());
}
