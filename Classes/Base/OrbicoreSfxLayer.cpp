/*
 * Plays a full-screen effect in steps: show() puts the layer on the running scene, init() starts
 * the animation and a scheduled check, checkAnimation() sees the animation end, calls the covered
 * callback and starts the white fade, and finish() removes the layer and calls the finished
 * callback. The background, the animation and both callback targets are held by weak references,
 * so each is fetched again and tested where it is used. The callbacks are set on the layer that
 * show() returns, before the steps that call them.
 */
#include "Base/OrbicoreSfxLayer.h"

#include "Base/BaseBgLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

OrbicoreSfxLayer* OrbicoreSfxLayer::show(BaseBgLayer* background) {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    auto* layer = new OrbicoreSfxLayer();
    if (!layer->init(background)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    running->addChild(layer, 900);
    return layer;
}

bool OrbicoreSfxLayer::init(BaseBgLayer* background) {
    if (!engine::Layer::init()) return false;
    m_background.reset(background);
    if ((m_white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), misc::getDisplayWD(),
                                              misc::getDisplayHT()))) {
        m_white->setOpacity(0);
        m_white->setVisible(false);
        addChild(m_white, 10);
    }
    ParticleLayer* cutin = ParticleLayer::sharedCutin();
    cutin->reset();
    addChild(cutin, 5);
    // The cutin layer is shared, so the ignore-cache flag is on for this one call and goes off
    // straight after.
    cutin->setIgnoreCache(true);
    m_animation.reset(cutin->createSsba("orbix_txt", misc::getScreenXY(480, 320), 0.0f, false, false));
    cutin->setIgnoreCache(false);
    if (background) background->updateBacklight(true);
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    schedule(engine::schedule_selector(&OrbicoreSfxLayer::checkAnimation));
    return true;
}

void OrbicoreSfxLayer::onExit() {
    unscheduleAllSelectors();
    setTouchEnabled(false);
    engine::Layer::onExit();
}

void OrbicoreSfxLayer::setOnScreenCoveredCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_coveredTarget.reset(target);
    m_coveredSelector = selector;
}

void OrbicoreSfxLayer::setOnFinishedCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_finishedTarget.reset(target);
    m_finishedSelector = selector;
}

void OrbicoreSfxLayer::checkAnimation(float) {
    SSPlayer* animation = m_animation.get();
    // A missing animation counts as ended, so the callbacks still come.
    if (animation && animation->isPlaying()) return;
    // Ends the polling; without this the flash and the covered callback would repeat.
    unscheduleAllSelectors();
    m_covered = true;
    misc::playSe(kCoveredSe);
    // The callback may drop the last reference to this layer, whose members are still used below.
    engine::RetainScope keep(this);
    if (engine::Ref* t = m_coveredTarget.get())
        if (m_coveredSelector) (t->*m_coveredSelector)();
    if (animation) animation->setVisible(false);
    if (BaseBgLayer* background = m_background.get()) background->updateBacklight(false);
    misc::playSe(kFlashSe);
    if (!m_white) {
        finish();
        return;
    }
    m_white->setVisible(true);
    m_white->setOpacity(255);
    m_white->runAction(engine::Sequence::create(engine::FadeOut::create(1.0f),
                                                engine::CallFunc::create([this] { finish(); })));
}

void OrbicoreSfxLayer::finish() {
    // Removal may release the last reference while the finished target is still to be read.
    engine::RetainScope keep(this);
    ParticleLayer::sharedCutin()->releaseBy(this);
    removeFromParentAndCleanup(true);
    if (engine::Ref* t = m_finishedTarget.get())
        if (m_finishedSelector) (t->*m_finishedSelector)();
}
