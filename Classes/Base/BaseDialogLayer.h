// The frame the two facility dialogs of the base share: the dimmed backdrop
// and the window at the screen centre, every touch claimed, buttons laid by
// fractions of the window, the back key, and the close that runs the base's
// zoom-out callback.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}

class BaseDialogLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -128;
    static constexpr int kCloseSe = 9001;

    void setCancelButtonCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }
    void onExit() override;
    bool isClosed() const { return m_closed; }

protected:
    // The backdrop and the window picture (an empty node when it is missing); touches claimed.
    engine::Sprite* openWindow(const char* picture);
    // A picture button on the window at a fraction of its size.
    engine::ControlButton* windowButton(engine::Node* window, const char* picture, float x, float y,
                                        engine::SEL_CCControlHandler action, engine::ControlEvent event);
    // The back key closes the dialog (`close` is its close operation).
    void pushBackKey(engine::SEL_CallFunc close);
    // Sound 9001, the cancel callback, the back-key entry off, the removal; false when closed already.
    bool closeDialog();

private:
    engine::WeakRef<engine::Ref> m_cancelTarget;
    engine::SEL_CallFunc m_cancelSelector = nullptr;
    unsigned long m_backKeyToken = 0;
    bool m_closed = false;
};
