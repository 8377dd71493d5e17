/*
 * Supplies the window, the buttons and the closing steps for the dialogs derived from it. A dialog
 * first calls openWindow, because windowButton places its buttons by the size of that window.
 * pushBackKey stores a token that closeDialog later hands back to remove the entry.
 */
#include "Base/BaseDialogLayer.h"

#include "Misc/BackKeyLayer.h"
#include "Misc/misc.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

void BaseDialogLayer::setCancelButtonCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    // Held weakly: if the target is destroyed before the dialog closes, the callback is skipped.
    m_cancelTarget.reset(target);
    m_cancelSelector = selector;
}

void BaseDialogLayer::onExit() {
    setTouchEnabled(false);
    engine::Layer::onExit();
}

engine::Sprite* BaseDialogLayer::openWindow(const char* picture) {
    if (engine::Sprite* dim = engine::Sprite::create("bic/dialog/popupbg.png")) {
        dim->setPosition(misc::getScreenCenter());
        addChild(dim, 0);
    }
    engine::Sprite* window = engine::Sprite::create(picture);
    if (!window) window = engine::Sprite::create();
    if (!window) return nullptr;
    window->setPosition(misc::getScreenCenter());
    addChild(window, 1);
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    return window;
}

engine::ControlButton* BaseDialogLayer::windowButton(engine::Node* window, const char* picture, float x, float y,
                                                     engine::SEL_CCControlHandler action, engine::ControlEvent event) {
    engine::ControlButton* button = misc::createControlButton(picture);
    if (!button || !window) return nullptr;
    const engine::Size& size = window->getContentSize();
    button->setPosition(engine::Vec2(size.width * x, size.height * y));
    // Same priority as the layer, which claims every touch it is offered; a button served after
    // the layer would get none.
    button->setTouchPriority(kTouchPriority);
    button->addTargetWithActionForControlEvents(this, action, event);
    window->addChild(button, 3);
    return button;
}

void BaseDialogLayer::pushBackKey(engine::SEL_CallFunc close) {
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
        m_backKeyToken = keys->pushDelegate(this, close, __FILE__, __LINE__);
}

bool BaseDialogLayer::closeDialog() {
    if (m_closed) return false;
    // Set before the callback runs, so a close triggered from inside it returns false and the
    // sound, callback and removal happen once.
    m_closed = true;
    misc::playSe(kCloseSe);
    // The callback or the removal may drop the last outside reference, and members are still read
    // after the callback; this keeps the object alive to the end of the call.
    engine::RetainScope keep(this);
    engine::Ref* target = m_cancelTarget.get();
    if (target && m_cancelSelector) (target->*m_cancelSelector)();
    if (BackKeyLayer* keys = BackKeyLayer::instanceFor(this, false)) keys->removeDelegate(m_backKeyToken);
    removeFromParentAndCleanup(true);
    return true;
}
