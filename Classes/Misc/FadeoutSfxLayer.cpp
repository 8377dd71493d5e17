/*
 * Flashes the running scene white and reports two moments to its owner. show attaches a new layer
 * whose init starts the whole fade sequence on the white child; the caller sets its callbacks
 * afterwards, before the first fade ends. The natural end and hide both go through
 * onActionFinished, where m_finished lets only the first one pass.
 */
#include "Misc/FadeoutSfxLayer.h"

#include "Misc/misc.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

namespace {

// Weak, so it reads as null once the flash is freed. A newer show replaces it, and hideCurrent
// then no longer reaches the older flash.
engine::WeakRef<FadeoutSfxLayer>& currentFlash() {
    static engine::WeakRef<FadeoutSfxLayer> flash;
    return flash;
}

}  // namespace

FadeoutSfxLayer* FadeoutSfxLayer::show() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    FadeoutSfxLayer* layer = FadeoutSfxLayer::create();
    if (!layer) return nullptr;
    scene->addChild(layer);
    currentFlash().reset(layer);
    return layer;
}

void FadeoutSfxLayer::hideCurrent() {
    if (FadeoutSfxLayer* layer = currentFlash().get()) layer->hide();
}

bool FadeoutSfxLayer::init() {
    if (!engine::Layer::init()) return false;
    m_white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 0), misc::getDisplayWD(), misc::getDisplayHT());
    if (!m_white) return false;
    addChild(m_white);
    m_white->runAction(engine::Sequence::create(
        engine::FadeIn::create(kFadeInSeconds),
        engine::CallFunc::create(this, engine::callfunc_selector(&FadeoutSfxLayer::onScreenCovered)),
        engine::FadeOut::create(kFadeOutSeconds),
        engine::CallFunc::create(this, engine::callfunc_selector(&FadeoutSfxLayer::onActionFinished)), nullptr));
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void FadeoutSfxLayer::setOnScreenCoveredCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_coveredTarget.reset(target);
    m_coveredSelector = selector;
}

void FadeoutSfxLayer::setOnFinishedCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_finishedTarget.reset(target);
    m_finishedSelector = selector;
}

void FadeoutSfxLayer::onScreenCovered() {
    if (m_finished) return;
    misc::playSe(kCoveredSe);
    engine::Ref* target = m_coveredTarget.get();
    if (!target || !m_coveredSelector) return;
    // The callback may call hide, which detaches this layer, or drop the target; both are held
    // until it returns.
    engine::RetainScope keepSelf(this);
    engine::RetainScope keep(target);
    (target->*m_coveredSelector)();
}

void FadeoutSfxLayer::onActionFinished() {
    if (m_finished) return;
    m_finished = true;
    // Alive until the end of the frame: the callback, and a second hide()
    // made in the same frame, still find the layer.
    retain();
    autorelease();
    setTouchEnabled(false);
    // Ends the sequence still pending when hide comes early: hidden at 0.2 s, the flash skips the
    // covered callback and its sound but still makes the finished call.
    if (m_white) m_white->stopAllActions();
    removeFromParentAndCleanup(true);
    engine::Ref* target = m_finishedTarget.get();
    if (!target || !m_finishedSelector) return;
    engine::RetainScope keep(target);
    (target->*m_finishedSelector)();
}

void FadeoutSfxLayer::hide() { onActionFinished(); }
