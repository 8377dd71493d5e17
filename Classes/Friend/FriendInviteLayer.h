// An early invitation page with placeholder content: two panels in a
// vertical scroll view, fixed share texts and a send button that does nothing.
#pragma once

#include "Friend/FriendPrototypeKit.h"
#include "engine/ui/ScrollView.h"

class FriendInviteLayer : public engine::Layer, public engine::ScrollViewDelegate {
public:
    static FriendInviteLayer* create();
    bool init() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    void scrollViewDidScroll(engine::ScrollView* view) override {}
    void scrollViewDidZoom(engine::ScrollView* view) override {}
    void onClickShare(engine::Ref* sender, engine::ControlEvent event);
    void onClickLine(engine::Ref* sender, engine::ControlEvent event);
    void onClickTweet(engine::Ref* sender, engine::ControlEvent event);
    void onClickSend(engine::Ref* sender, engine::ControlEvent event) {}
    void onClickClose();
    engine::ControlButton* getSendButton() const { return m_send; }
    engine::EditBox* getField() const { return m_field; }

private:
    SendButtonSwitch m_switch;
    engine::ControlButton* m_send = nullptr;
    engine::EditBox* m_field = nullptr;
};
