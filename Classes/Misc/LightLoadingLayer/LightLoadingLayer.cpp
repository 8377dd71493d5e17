/*
 * Shows at most one loading overlay, which takes touches and holds an empty back-key entry while
 * it is on stage. Both hide and leaving the scene end it through dropBackKeyEntry and
 * releaseServiceReference, which do nothing when repeated.
 */
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"

#include "Misc/BackKeyLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

LightLoadingLayer* LightLoadingLayer::m_sharedInstance = nullptr;

LightLoadingLayer* LightLoadingLayer::show(bool mask, engine::Node* parent) {
    // Calls are not counted: a second show returns null, and one hide removes the overlay.
    if (m_sharedInstance) return nullptr;
    if (!parent) parent = engine::Director::getInstance()->getRunningScene();
    if (!parent) return nullptr;
    LightLoadingLayer* layer = LightLoadingLayer::create();
    if (!layer) return nullptr;
    layer->m_mask = mask;
    layer->retain();  // the service's reference, until hide
    // Set before addChild, because onEnter pushes the back-key entry only for the shared instance.
    m_sharedInstance = layer;
    parent->addChild(layer);
    if (mask) layer->addMask();
    return layer;
}

void LightLoadingLayer::hide() {
    LightLoadingLayer* layer = m_sharedInstance;
    if (!layer) return;
    // This extra reference keeps the layer alive while the service and the parent let go of
    // theirs. The shared pointer is cleared before the removal, so an onExit it causes does not
    // release again.
    layer->retain();
    layer->dropBackKeyEntry();
    layer->setTouchEnabled(false);
    layer->releaseServiceReference();
    layer->removeFromParentAndCleanup(true);
    layer->release();
}

void LightLoadingLayer::forceHide() { hide(); }

bool LightLoadingLayer::isShow() { return m_sharedInstance != nullptr; }

bool LightLoadingLayer::init() {
    if (!engine::Layer::init()) return false;
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void LightLoadingLayer::onEnter() {
    engine::Layer::onEnter();
    // A nonzero token means an entry is already held, so entering again does not push a second
    // one.
    if (m_sharedInstance == this && !m_backKeyToken) {
        BackKeyLayer* stack = BackKeyLayer::instanceFor(this, true);
        if (stack) {
            m_backKeyStack.reset(stack);
            m_backKeyToken = stack->pushEmptyDelegateFor(this, __FILE__, __LINE__);
        }
    }
}

void LightLoadingLayer::onExit() {
    dropBackKeyEntry();
    engine::Layer::onExit();
    // Leaving the scene hides the overlay for good (its parent still holds it here).
    if (m_sharedInstance == this) releaseServiceReference();
}

void LightLoadingLayer::releaseServiceReference() {
    if (m_sharedInstance != this) return;
    // Cleared before release, which may destroy the layer; no member is touched afterwards.
    m_sharedInstance = nullptr;
    release();
}

void LightLoadingLayer::dropBackKeyEntry() {
    if (BackKeyLayer* stack = m_backKeyStack.get()) {
        if (m_backKeyToken) stack->removeDelegate(m_backKeyToken);
    }
    m_backKeyToken = 0;
    m_backKeyStack.reset();
}

void LightLoadingLayer::addMask() {
    // Black at alpha 128 darkens the screen by about half. It is added first so the animation
    // draws above it, and it stays if the effects layer cannot be made.
    engine::LayerColor* dim =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), misc::getDisplayWD(), misc::getDisplayHT());
    if (dim) addChild(dim);
    ParticleLayer* effects = ParticleLayer::create();
    if (!effects) return;
    addChild(effects);
    SSPlayer* player = effects->createSsba(kAnimationName, misc::getScreenXY(720, 576), 0.0f, false, true);
    if (player) player->setLoop(0);
}
