// The inquiry popup: a note to read the help first and a button to the
// support site's contact form, with the player's id attached.
#pragma once

#include <string>

#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
}

class InquiryLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -128;
    static InquiryLayer* create();
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    // The contact form's address for the player `userId`; empty when the configured site is no web address.
    static std::string contactUrl(const std::string& userId);

    engine::ControlButton* createButton(const std::string& picture, const engine::Vec2& point,
                                        engine::SEL_CCControlHandler action);
    void onOtherInquiry(engine::Ref* sender, engine::ControlEvent event);
    void onClose(engine::Ref* sender, engine::ControlEvent event);
    void onBackKey();
    engine::ControlButton* getCloseButton() const { return m_close; }

private:
    engine::ControlButton* m_close = nullptr;  // child
    unsigned long m_backKeyToken = 0;
};
