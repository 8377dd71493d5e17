/*
 * Builds a modal popup for a single present, or for an empty box, and passes the player's choice
 * to callbacks supplied by the opener. show() puts the layer on the running scene, init() lays out
 * one of two sets of texts and buttons, and the opener then registers its callbacks through the
 * two setters. A receive button closes the popup before its callback runs, and m_closed lets only
 * the first close take effect.
 */
#include "Home/PresentLayer.h"

#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

// Until autorelease() nobody else owns the object, so a failed init() deletes it here. Afterwards
// the caller has to add it to a node or retain it to keep it.
PresentLayer* PresentLayer::create(bool empty) {
    auto* layer = new PresentLayer();
    if (!layer->init(empty)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

PresentLayer* PresentLayer::show(bool empty) {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    PresentLayer* layer = create(empty);
    if (layer) running->addChild(layer, 1000);
    return layer;
}

bool PresentLayer::init(bool empty) {
    if (!engine::Layer::init()) return false;
    m_empty = empty;
    engine::Size display(misc::getDisplayWD(), misc::getDisplayHT());
    if (engine::LayerColor* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), display.width, display.height))
        addChild(dim, 0);
    engine::Sprite* window = engine::Sprite::create(kWindowPicture);
    // The labels and buttons are children of the window and placed by its size, so a blank sprite
    // stands in for a missing picture.
    if (!window) window = engine::Sprite::create();
    window->setPosition(misc::getScreenXY(480, 340));
    addChild(window, 1);
    const engine::Size size = window->getContentSize();
    // Turns fractions of the window into a position inside it: on a 600 by 400 window, on(0.5f,
    // 0.2f) gives (300, 80).
    auto on = [&size](float x, float y) { return engine::Vec2(size.width * x, size.height * y); };
    auto text = [&](const std::string& s, float fontSize, const engine::Vec2& at) {
        ZVLabel* label = ZVLabel::create(s, misc::getScreenRate(fontSize));
        if (!label) return;
        label->setPosition(at);
        window->addChild(label, 2);
        m_labels.push_back(label);
    };
    auto button = [&](const char* caption, const engine::Vec2& at, engine::SEL_CCControlHandler action) {
        engine::ControlButton* b =
            misc::createControlButton(kButtonPicture, caption, 17, engine::Color3B(255, 255, 255));
        if (!b) return b;
        b->setPosition(at);
        b->setTouchPriority(kTouchPriority - 1);  // ahead of the popup's own claim on every touch
        b->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        window->addChild(b, 3);
        return b;
    };
    // In this variant m_receive and m_receiveAll stay null, and so do their getters.
    if (empty) {
        text(kEmptyText, 24, on(0.5f, 0.6f));
        m_back = button("戻る", on(0.5f, 0.2f), engine::cccontrol_selector(&PresentLayer::onBack));
        return true;
    }
    // The thing and its quantity on the first line, then where, why and when it was given.
    text(kItemName, 24, on(0.4f, 0.78f));
    text(kQuantity, 24, on(0.78f, 0.78f));
    text(kQuestStage, 20, on(0.5f, 0.62f));
    text(kCondition, 20, on(0.5f, 0.5f));
    text(kReceivedAt, 20, on(0.5f, 0.38f));
    m_back = button("戻る", on(0.2f, 0.15f), engine::cccontrol_selector(&PresentLayer::onBack));
    m_receive = button("受け取る", on(0.5f, 0.15f), engine::cccontrol_selector(&PresentLayer::onReceive));
    m_receiveAll = button("すべて受け取る", on(0.8f, 0.15f), engine::cccontrol_selector(&PresentLayer::onReceiveAll));
    return true;
}

void PresentLayer::onEnter() {
    engine::Layer::onEnter();
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

void PresentLayer::onExit() {
    setTouchEnabled(false);
    engine::Layer::onExit();
}

void PresentLayer::setReceiveCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_onReceive.target.reset(target);
    m_onReceive.selector = selector;
}

void PresentLayer::setReceiveAllCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_onReceiveAll.target.reset(target);
    m_onReceiveAll.selector = selector;
}

void PresentLayer::Callback::run() {
    // A target that is gone or a selector that was never set makes this a silent no-op, so the
    // opener need not register both callbacks.
    engine::Ref* object = target.get();
    if (object && selector) (object->*selector)();
}

void PresentLayer::onBack(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kBackSe);
    close();
}

void PresentLayer::onReceive(engine::Ref*, engine::ControlEvent) {
    if (m_closed) return;
    misc::playSe(kTapSe);
    // Closing may destroy this layer, so the callback is copied to the stack first and no member
    // is touched after close().
    Callback callback = m_onReceive;
    close();
    callback.run();
}

void PresentLayer::onReceiveAll(engine::Ref*, engine::ControlEvent) {
    if (m_closed) return;
    misc::playSe(kTapSe);
    Callback callback = m_onReceiveAll;
    close();
    callback.run();
}

void PresentLayer::close() {
    if (m_closed) return;
    m_closed = true;
    removeFromParentAndCleanup(true);
}

// The texts come in the order init() added them; a label that could not be created has no entry,
// so later positions shift.
std::vector<std::string> PresentLayer::getTexts() const {
    std::vector<std::string> out;
    for (const ZVLabel* label : m_labels) out.push_back(label->getString());
    return out;
}
