/*
 * Plays a full-screen effect for one unit over the running scene and reports back when it ends.
 * initWith() starts a flash whose end leads to playSfx(), which brightens the unit's picture and
 * then runs playgetAnimetion() and, for a unit already held, playRunkUpAnimetion(). Taps and the
 * rank-up timer both end in close(), so m_started and m_closed decide what a late or repeated call
 * may still do. The rank-up nodes sit on the shared ParticleLayer and are therefore held by weak
 * references.
 */
#include "Shop/MedalSfxLayer.h"

#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Misc/FadeoutSfxLayer.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"

namespace {
constexpr int kDimTag = 11;
constexpr int kRankUpDimTag = 12;
}  // namespace

// The scene owns the layer once it is added. Without a running scene nothing is made and the
// callback does not run, so a caller that waits for it must check for null.
MedalSfxLayer* MedalSfxLayer::show(int cardId, engine::Ref* target, engine::SEL_CallFunc selector, bool isNew) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    auto* layer = new MedalSfxLayer();
    if (!layer->initWith(cardId, target, selector, isNew)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    scene->addChild(layer, 200);
    return layer;
}

MedalSfxLayer* MedalSfxLayer::show(int cardId) { return show(cardId, nullptr, nullptr, false); }

void MedalSfxLayer::cacheSsba() { ParticleLayer::shared()->reset(); }

MedalSfxLayer::~MedalSfxLayer() = default;

bool MedalSfxLayer::initWith(int cardId, engine::Ref* target, engine::SEL_CallFunc selector, bool isNew) {
    if (!engine::Layer::init()) return false;
    m_cardId = cardId;
    m_target.reset(target);
    m_selector = selector;
    m_isNew = isNew;
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    FadeoutSfxLayer* fade = FadeoutSfxLayer::show();
    m_fade.reset(fade);
    // Without a flash, playSfx() is started through an action instead of directly, because show()
    // adds the layer to the scene only after this method returns.
    if (fade) fade->setOnFinishedCallback(this, engine::callfunc_selector(&MedalSfxLayer::playSfx));
    else runAction(engine::CallFunc::create(this, engine::callfunc_selector(&MedalSfxLayer::playSfx)));
    return true;
}

bool MedalSfxLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    bool closed = close();
    // The touch goes on to what lies below only if it closed the effect and piercing is set; a tap
    // that merely ends the flash is swallowed.
    return !(closed && m_piercing);
}

void MedalSfxLayer::playSfx() {
    // Both the end of the flash and a tap in close() lead here, so the second call must do nothing
    // or the picture would be added twice.
    if (m_started || m_closed) return;
    m_started = true;
    m_fade.reset();
    if (engine::LayerColor* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), misc::getDisplayWD(),
                                                             misc::getDisplayHT()))
        addChild(dim, 0, kDimTag);
    m_unit = misc::createUnitSprite(m_cardId);
    m_unit->setPosition(misc::getScreenXY(480, 320));
    m_unit->setColor(engine::Color3B(0, 0, 0));
    addChild(m_unit, 1);
    if (m_isNew) {
        m_unit->runAction(engine::Sequence::create(
            engine::TintTo::create(2.0f, 255, 255, 255),
            engine::CallFunc::create(this, engine::callfunc_selector(&MedalSfxLayer::playgetAnimetion))));
    } else {
        // A held unit brightens in 0.5 s, shows its name and stars, and ranks up 1 s later, so
        // with the 2.5 s timer it closes after about 4 s. The new-unit branch has no timer and
        // waits for a tap.
        m_unit->runAction(engine::Sequence::create(
            engine::TintTo::create(0.5f, 255, 255, 255),
            engine::CallFunc::create(this, engine::callfunc_selector(&MedalSfxLayer::playgetAnimetion)),
            engine::DelayTime::create(1.0f),
            engine::CallFunc::create(this, engine::callfunc_selector(&MedalSfxLayer::playRunkUpAnimetion))));
    }
}

void MedalSfxLayer::playgetAnimetion() {
    if (m_closed) return;
    std::string name = DbUtilities::sharedInstance()->convertThingToName("Card", m_cardId);
    if (engine::LabelBMFont* label = engine::LabelBMFont::create(name, "fonts/bitmap/skill_name.fnt")) {
        label->setPosition(misc::getScreenXY(480, 180));
        addChild(label, 2);
    }
    UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(m_cardId);
    int rarity = tpl ? tpl->getRarity() : 1;
    for (int i = 0; i < rarity; ++i) {
        if (engine::Sprite* star = engine::Sprite::create("bic/misc/icon/rarity_star.png")) {
            // Stars stand 60 apart and stay centred on x 580: rarity 3 gives 520, 580 and 640.
            star->setPosition(misc::getScreenXyIgnoredBorder(-30.0f * (rarity - 1) + 60.0f * i + 580.0f, 100));
            addChild(star, 2, kStarTag);
        }
    }
    char badge[48];
    std::snprintf(badge, sizeof badge, "dlc/gacha/get/%d.png", rarity);
    if (engine::Sprite* sprite = engine::Sprite::create(badge)) {
        sprite->setPosition(misc::getScreenXY(480, 280));
        addChild(sprite, 2);
    }
}

void MedalSfxLayer::playRunkUpAnimetion() {
    if (m_closed) return;
    // At z 3 this second dim covers the first picture, name and stars; the effect layer at z 4
    // stays bright, which is why the unit is drawn again there between light (1) and text (3).
    if (engine::LayerColor* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), misc::getDisplayWD(),
                                                             misc::getDisplayHT()))
        addChild(dim, 3, kRankUpDimTag);
    ParticleLayer* effects = ParticleLayer::shared();
    if (effects->getParent() != this) {
        effects->reset();
        addChild(effects, 4);
    }
    engine::Vec2 centre = misc::getScreenXY(480, 320);
    SSPlayer* light = effects->createSsba("unit_custom_rankup_light", centre, 0.0f, false, false);
    if (light) {
        light->playAtLoop();
        light->setZOrder(1);
    }
    m_light.reset(light);
    engine::Sprite* unit = misc::createUnitSprite(m_cardId);
    unit->setPosition(centre);
    effects->addChild(unit, 2);
    m_rankUpUnit.reset(unit);
    SSPlayer* text = effects->createSsba("unit_custom_rankup_text", centre, 0.0f, false, false);
    if (text) {
        text->playAtLoop();
        text->setZOrder(3);
    }
    m_text.reset(text);
    runAction(engine::Sequence::create(engine::DelayTime::create(0.2f),
                                       engine::CallFunc::create([] { misc::playSe(kRankUpSe); })));
    scheduleOnce(engine::schedule_selector(&MedalSfxLayer::closeFromTimer), 2.5f);
}

void MedalSfxLayer::closeFromTimer(float) { close(); }

bool MedalSfxLayer::close() {
    if (m_closed) return true;
    if (!m_started) {
        // A tap during the flash ends the flash; the picture starts at once.
        if (FadeoutSfxLayer* fade = m_fade.get()) fade->hide();
        // If hide() has already run the finished callback, m_started turns this call into a no-op.
        playSfx();
        return false;
    }
    // Set before the clean-up, so a further close() returns at once and the callback cannot run
    // twice.
    m_closed = true;
    unscheduleAllSelectors();
    stopAllActions();
    if (SSPlayer* light = m_light.get()) light->stop();
    if (SSPlayer* text = m_text.get()) text->stop();
    if (engine::Sprite* unit = m_rankUpUnit.get()) unit->removeFromParentAndCleanup(true);
    ParticleLayer::shared()->releaseBy(this);
    m_light.reset();
    m_text.reset();
    m_rankUpUnit.reset();
    setTouchEnabled(false);
    // Kept to the end of the frame: the touch that closed it is still being handled.
    retain();
    removeFromParentAndCleanup(true);
    autorelease();
    // The callback comes last, when the effect is already off the scene, so it can put up its own
    // dialog.
    engine::Ref* target = m_target.get();
    if (target && m_selector) (target->*m_selector)();
    return true;
}
