// A small modal dialog of the unit screens: a message and one or two
// buttons, each calling back a (target, selector) pair the caller gives. It
// lies on the running scene, takes every touch while open and leaves the
// scene before it calls back, so the callback may open another dialog or
// close the screen beneath. The back key does not reach it.
#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class String;
}  // namespace engine
class ZVLabel;

enum kUnitConfirmationLayerType : int {
    kUnitConfirmationLayerTypeOk = 0,
    kUnitConfirmationLayerTypeYesNo = 1,
    kUnitConfirmationLayerTypeLoginBonus = 4,
};

class UnitConfirmationLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kButtonTouchPriority = -130;
    static constexpr int kAgreeSe = 9005;
    static constexpr int kDisagreeSe = 9001;

    static UnitConfirmationLayer* showDialog(const std::string& message, const engine::Vec2& position, int kind,
                                             engine::Ref* agreeTarget, engine::SEL_CallFunc agreeSelector,
                                             engine::Ref* disagreeTarget, engine::SEL_CallFunc disagreeSelector,
                                             engine::String* windowPicture = nullptr);
    ENGINE_CREATE_FUNC(UnitConfirmationLayer)
    bool init() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    void removeDialog();
    virtual void onAgreeButtonClick(engine::Ref* sender, engine::ControlEvent event);
    virtual void onDisagreeButtonClick(engine::Ref* sender, engine::ControlEvent event);

    engine::ControlButton* getAgreeButton() const { return m_agreeButton; }
    engine::ControlButton* getDisagreeButton() const { return m_disagreeButton; }
    ZVLabel* getMessageLabel() const { return m_message; }
    engine::Node* getWindow() const { return m_window; }

private:
    void finish(int se, engine::Ref* target, engine::SEL_CallFunc selector);

    engine::WeakRef<engine::Ref> m_agreeTarget;
    engine::SEL_CallFunc m_agreeSelector = nullptr;
    engine::WeakRef<engine::Ref> m_disagreeTarget;
    engine::SEL_CallFunc m_disagreeSelector = nullptr;
    engine::ControlButton* m_agreeButton = nullptr;     // child
    engine::ControlButton* m_disagreeButton = nullptr;  // child
    engine::Node* m_window = nullptr;                   // child
    ZVLabel* m_message = nullptr;                       // child
    bool m_done = false;
};
