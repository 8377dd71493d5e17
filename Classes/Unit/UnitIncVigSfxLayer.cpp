/*
 * Plays the rank-up effect in a layer on the director's notification node. show() builds the layer
 * and init() starts the flash; the end of the flash, or a timer when there is no flash, leads to
 * playSfx(), which puts up the pictures and arms the sound and the closing timer. A touch or that
 * timer leads to close(), which takes everything down and runs the callback last. m_started and
 * m_closed keep either step from running twice, whichever route comes first.
 */
#include "Unit/UnitIncVigSfxLayer.h"

#include "Misc/FadeoutSfxLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"

UnitIncVigSfxLayer* UnitIncVigSfxLayer::show(int pictureId, engine::Ref* target, engine::SEL_CallFunc selector) {
    engine::Director* director = engine::Director::getInstance();
    engine::Node* top = director->getNotificationNode();
    if (!top) {
        top = engine::Node::create();
        director->setNotificationNode(top);
    }
    UnitIncVigSfxLayer* layer = new UnitIncVigSfxLayer();
    layer->m_pictureId = pictureId;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    layer->m_target.reset(target);
    layer->m_selector = selector;
    top->addChild(layer);
    return layer;
}

UnitIncVigSfxLayer* UnitIncVigSfxLayer::show(int pictureId) { return show(pictureId, nullptr, nullptr); }

void UnitIncVigSfxLayer::cacheSsba() { ParticleLayer::shared()->reset(); }

UnitIncVigSfxLayer::~UnitIncVigSfxLayer() {
    if (m_unit) m_unit->release();
}

bool UnitIncVigSfxLayer::init() {
    if (!engine::Layer::init()) return false;
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    FadeoutSfxLayer* fade = FadeoutSfxLayer::show();
    if (fade) {
        fade->setOnFinishedCallback(this, engine::callfunc_selector(&UnitIncVigSfxLayer::playSfx));
        m_fade.reset(fade);
    } else {
        // Waits for a tick instead of calling playSfx() here, because during init() the layer has
        // no parent yet and show() has not stored the target.
        scheduleOnce(engine::schedule_selector(&UnitIncVigSfxLayer::startWithoutFlash), 0.0f);
    }
    return true;
}

bool UnitIncVigSfxLayer::isFading() const {
    FadeoutSfxLayer* fade = m_fade.get();
    return fade && !fade->isFinished();
}

void UnitIncVigSfxLayer::startWithoutFlash(float) { playSfx(); }

void UnitIncVigSfxLayer::playSfx() {
    if (m_closed || m_started) return;
    m_started = true;
    m_fade.reset(nullptr);
    engine::LayerColor* dark =
        engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), misc::getDisplayWD(), misc::getDisplayHT());
    addChild(dark, 0);
    ParticleLayer* effects = ParticleLayer::shared();
    effects->reset();
    addChild(effects, 1);
    engine::Vec2 at = misc::getScreenXY(480.0f, 320.0f);
    SSPlayer* light = effects->createSsba("unit_custom_rankup_light", at, 0.0f, false, false);
    m_light.reset(light);
    if (light) {
        // Orders the shared layer's children: light at 1, the unit at 2, text at 3, so the unit
        // stands between the two animations.
        effects->reorderChild(light, 1);
        light->playAtLoop();
    }
    engine::Sprite* unit = misc::createUnitSprite(m_pictureId);
    if (unit) {
        // The layer's own reference keeps m_unit valid even if the shared effect layer is reset
        // meanwhile; the destructor gives it back.
        unit->retain();
        m_unit = unit;
        unit->setPosition(at);
        effects->addChild(unit, 2);
    }
    SSPlayer* text = effects->createSsba("unit_custom_rankup_text", at, 0.0f, false, false);
    m_text.reset(text);
    if (text) {
        effects->reorderChild(text, 3);
        text->playAtLoop();
    }
    scheduleOnce(engine::schedule_selector(&UnitIncVigSfxLayer::playSe), kSeDelay);
    scheduleOnce(engine::schedule_selector(&UnitIncVigSfxLayer::closeLater), kShowSeconds);
}

void UnitIncVigSfxLayer::playSe(float) { misc::playSe(kRankUpSe); }

void UnitIncVigSfxLayer::closeLater(float) { close(); }

bool UnitIncVigSfxLayer::close() {
    if (m_closed) return true;
    if (FadeoutSfxLayer* fade = m_fade.get()) {
        if (!fade->isFinished()) {
            fade->hide();  // its finish starts the effect
            return false;
        }
    }
    // Set before the callback runs, so a close() made from inside it returns at once.
    m_closed = true;
    if (SSPlayer* light = m_light.get()) light->stop();
    if (SSPlayer* text = m_text.get()) text->stop();
    if (m_unit && m_unit->getParent()) m_unit->removeFromParentAndCleanup(true);
    ParticleLayer::shared()->releaseBy(this);
    m_light.reset(nullptr);
    m_text.reset(nullptr);
    // Removal from the parent may drop the last reference; this one keeps the layer alive until
    // the callback has returned.
    retain();
    removeFromParentAndCleanup(true);
    engine::Ref* target = m_target.get();
    engine::SEL_CallFunc selector = m_selector;
    m_selector = nullptr;
    if (target && selector) (target->*selector)();
    release();
    return true;
}

bool UnitIncVigSfxLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    bool closed = close();
    // Only a piercing layer lets the closing touch through to what lies below; the touch that cuts
    // the flash short is kept in either case.
    return !(closed && m_piercing);
}
