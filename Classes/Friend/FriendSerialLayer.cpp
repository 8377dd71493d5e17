/*
 * Builds a small code-entry popup from the shared prototype helpers: a half-transparent black
 * layer, one text field and two buttons, whose handlers sit in the header.
 */
#include "Friend/FriendSerialLayer.h"

#include "Misc/misc.h"

FriendSerialLayer* FriendSerialLayer::create() {
    auto* layer = new FriendSerialLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FriendSerialLayer::init() {
    if (!engine::Layer::init()) return false;
    if (engine::LayerColor* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 160), misc::getDisplayWD(), misc::getDisplayHT()))
        addChild(dim, 0);
    m_field = FriendPrototypeKit::editBox(this, "bic/button_black.png", misc::getScreenXY(480, 360), kMaxLength,
                                          "ここにコードを入力", nullptr);
    FriendPrototypeKit::textButton(this, "検索", misc::getScreenXY(400, 260), this,
                                   engine::cccontrol_selector(&FriendSerialLayer::onPushedSearch));
    FriendPrototypeKit::textButton(this, "閉じる", misc::getScreenXY(560, 260), this,
                                   engine::cccontrol_selector(&FriendSerialLayer::onPushedClose));
    // Works together with ccTouchBegan, which accepts every touch it is given: a swallowed touch
    // is not passed on to layers that come later in priority, so the screen beneath does not react
    // to it.
    setTouchPriority(-128);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}
