// A white flash over the running scene: fades in over 0.375 s (then the
// "covered" callback and sound 8054), fades out over 1.5 s (then the
// "finished" callback and the layer goes). Touches below are blocked while it
// runs. Callback targets are held weakly.
//
// hide() ends the flash at once, like its natural end, and does nothing once
// the flash has ended, so the finished callback runs exactly once. The layer
// stays alive until the end of the frame in which the flash ended and is
// freed after that: keep a WeakRef to it, or use hideCurrent(), when hiding
// in a later frame.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

class FadeoutSfxLayer : public engine::Layer {
public:
    static constexpr float kFadeInSeconds = 0.375f;
    static constexpr float kFadeOutSeconds = 1.5f;
    static constexpr int kCoveredSe = 8054;
    static constexpr int kTouchPriority = -129;

    // Null without a running scene.
    static FadeoutSfxLayer* show();
    // hide() on the flash shown last, when it is still there.
    static void hideCurrent();

    ENGINE_CREATE_FUNC(FadeoutSfxLayer)
    bool init() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    void setOnScreenCoveredCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void setOnFinishedCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void hide();
    bool isFinished() const { return m_finished; }
    engine::LayerColor* getWhite() const { return m_white; }

private:
    void onScreenCovered();
    void onActionFinished();

    engine::WeakRef<engine::Ref> m_coveredTarget;
    engine::SEL_CallFunc m_coveredSelector = nullptr;
    engine::WeakRef<engine::Ref> m_finishedTarget;
    engine::SEL_CallFunc m_finishedSelector = nullptr;
    engine::LayerColor* m_white = nullptr;  // child
    bool m_finished = false;
};
