// The collection effect of a power core: the core's text animation with the
// back light on, then the screen covered (the core is redrawn), a white flash
// fading out, and the finished callback. It blocks the base below meanwhile.
#pragma once

#include "engine/base/Ref.h"
#include "engine/scene/Layer.h"

class BaseBgLayer;
class SSPlayer;

class OrbicoreSfxLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr int kCoveredSe = 8054;
    static constexpr int kFlashSe = 9028;

    // Made over `background` and added to the running scene; null without one.
    static OrbicoreSfxLayer* show(BaseBgLayer* background);
    virtual bool init(BaseBgLayer* background);
    void onExit() override;
    bool ccTouchBegan(engine::Touch*, engine::Event*) override { return true; }

    void setOnScreenCoveredCallback(engine::Ref* target, engine::SEL_CallFunc selector);
    void setOnFinishedCallback(engine::Ref* target, engine::SEL_CallFunc selector);

    void checkAnimation(float dt);
    bool isCovered() const { return m_covered; }
    SSPlayer* getAnimation() const { return m_animation.get(); }

private:
    void finish();

    engine::WeakRef<BaseBgLayer> m_background;
    engine::WeakRef<SSPlayer> m_animation;
    engine::LayerColor* m_white = nullptr;
    engine::WeakRef<engine::Ref> m_coveredTarget;
    engine::SEL_CallFunc m_coveredSelector = nullptr;
    engine::WeakRef<engine::Ref> m_finishedTarget;
    engine::SEL_CallFunc m_finishedSelector = nullptr;
    bool m_covered = false;
};
