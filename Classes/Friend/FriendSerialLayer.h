// An early serial-code popup: a code field, "検索" that does nothing and
// "閉じる" that closes it.
#pragma once

#include "Friend/FriendPrototypeKit.h"

class FriendSerialLayer : public engine::Layer {
public:
    static constexpr int kMaxLength = 20;
    static FriendSerialLayer* create();
    bool init() override;
    void onPushedSearch(engine::Ref* sender, engine::ControlEvent event) {}
    void onPushedClose(engine::Ref* sender, engine::ControlEvent event) { removeFromParentAndCleanup(true); }
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    engine::EditBox* getField() const { return m_field; }

private:
    engine::EditBox* m_field = nullptr;
};
