// An early campaign panel: title, summary, a code field and a "受け取る"
// button that does nothing, its touches on while the field holds text.
#pragma once

#include <string>

#include "Friend/FriendPrototypeKit.h"
#include "engine/base/Values.h"

class FriendCampaignLayer : public engine::Layer {
public:
    static FriendCampaignLayer* createWithInfo(const std::string& title, const std::string& summary, engine::Dictionary* info);
    virtual bool init(const std::string& title, const std::string& summary);
    void onPushedReceive(engine::Ref* sender, engine::ControlEvent event) {}
    engine::EditBox* getField() const { return m_field; }
    engine::ControlButton* getReceiveButton() const { return m_receive; }

private:
    using engine::Layer::init;
    SendButtonSwitch m_switch;
    engine::EditBox* m_field = nullptr;
    engine::ControlButton* m_receive = nullptr;
};
