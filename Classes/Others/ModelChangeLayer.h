// Moving play data to another device. On the old device (mode 1) the popup
// shows the account's transfer code and sets a transfer password, typed
// twice; on the new device (mode 0) it takes the transfer code and the
// password, and the server moves the account here. The password is typed
// into masked fields and never logged or kept.
#pragma once

#include <string>

#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class EditBox;
}  // namespace engine

class ModelChangeLayer : public engine::Layer {
public:
    enum MODEL_CHANGE_MODE {
        kModelChangeModeReceive = 0,  // move data to this device
        kModelChangeModeSend = 1,     // issue a transfer password
    };
    static constexpr int kTouchPriority = -128;
    static constexpr int kFieldMaxLength = 10;
    static constexpr int kPasswordMinLength = 6;
    static constexpr int kCodeTag = 0;
    static constexpr int kPasswordTag = 1;
    static constexpr int kConfirmTag = 2;

    static ModelChangeLayer* create(MODEL_CHANGE_MODE mode);
    virtual bool init(MODEL_CHANGE_MODE mode);
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }
    MODEL_CHANGE_MODE getMode() const { return m_mode; }

    // Why a new transfer password is refused on the device (empty: it may be sent).
    static std::string passwordRefusal(const std::string& first, const std::string& second);

    void onClickSet(engine::Ref* sender, engine::ControlEvent event);
    void onCancel(engine::Ref* sender, engine::ControlEvent event);
    void updateMovePasscodeComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void moveDataComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);

    engine::EditBox* getField(int tag) const;
    void onBackKey();
    engine::ControlButton* getCloseButton() const { return m_close; }

private:
    using engine::Layer::init;
    // Out of sight and touch until the answer arrives; the answer removes it.
    void hideUntilAnswered();
    bool readMove(engine::network::HttpResponse* response, bool& result, std::string& message, std::string& invite);
    MODEL_CHANGE_MODE m_mode = kModelChangeModeReceive;
    engine::Node* m_window = nullptr;  // child
    engine::ControlButton* m_close = nullptr;  // child
    unsigned long m_backKeyToken = 0;
};
