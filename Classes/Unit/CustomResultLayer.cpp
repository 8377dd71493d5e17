/*
 * Plays the full-screen cut-in that follows a growth, as a timeline of engine actions started in
 * onEnter. The static creators choose a type and a picture and go through make and init; the type
 * then decides the animations, the flash colour and which of two timelines runs. The picture hangs
 * in a frame on the shared ParticleLayer, not directly on this layer, so onExit has to take it
 * down again. Sounds wait in m_seList until the flash calls playSE. Touches are caught from the
 * start, but a tap closes the cut-in only after m_skip is set.
 */
#include "Unit/CustomResultLayer.h"

#include <cstdio>

#include "Data/UnitEvolutionDataManager.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/base/Log.h"
#include "engine/scene/ActionEase.h"
#include "engine/scene/ActionInstant.h"
#include "engine/scene/ActionInterval.h"
#include "engine/sprite/Sprite.h"

namespace {

// The id is padded to five digits, so card 1234 gives dlc/chara/picture/01234.png.
std::string picturePath(int cardId) {
    char path[64];
    std::snprintf(path, sizeof path, "dlc/chara/picture/%05d.png", cardId);
    return path;
}

}  // namespace

CustomResultLayer* CustomResultLayer::make(int type, engine::Sprite* picture, unsigned from, unsigned to,
                                           const std::string& name, int value) {
    auto* layer = new CustomResultLayer();
    layer->m_type = type;
    // init retains nothing until the base layer is up, so a failed layer can be deleted without
    // touching the picture's reference count. A successful one is autoreleased: the caller must
    // add it to a parent to keep it.
    if (layer->init(picture, from, to, name, value)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

CustomResultLayer* CustomResultLayer::create_Unit_ReinForce(engine::Sprite* picture, unsigned fromLevel,
                                                            unsigned toLevel, const std::string& unitName) {
    return make(kTypeUnitReinforce, picture, fromLevel, toLevel, unitName, 1);
}

CustomResultLayer* CustomResultLayer::create_SkillUp(engine::Sprite* picture, unsigned fromLevel, unsigned toLevel,
                                                     const std::string& skillName) {
    return make(kTypeSkillUp, picture, fromLevel, toLevel, skillName, 1);
}

CustomResultLayer* CustomResultLayer::create_Evolusion(int cardId, unsigned from, unsigned to,
                                                       const std::string& name) {
    engine::Sprite* picture = engine::Sprite::create(picturePath(evolvedCardOf(cardId)));
    // When the new form's picture cannot be loaded, the unit's present form is shown instead.
    if (!picture) picture = misc::createUnitSprite(cardId);
    // The old card id travels as the value, because playEffectEvolusionCutInUnit needs it later to
    // find both silhouettes.
    return make(kTypeEvolution, picture, from, to, name, cardId);
}

CustomResultLayer* CustomResultLayer::create_Weapon_ReinForce(engine::Sprite* picture) {
    if (picture) picture->setScale(1.0f);
    return make(kTypeWeaponReinforce, picture, 1, 1, "", 1);
}

CustomResultLayer* CustomResultLayer::create_ForceChip_ReinForce(engine::Sprite* picture) {
    if (picture) picture->setScale(1.0f);
    return make(kTypeForceChipReinforce, picture, 1, 1, "", 1);
}

CustomResultLayer::~CustomResultLayer() {
    if (m_picture) m_picture->release();
    if (m_seList) m_seList->release();
}

void CustomResultLayer::setSEList(engine::Array* list) {
    // The new list is retained before the old one is released, so passing the list already held
    // cannot destroy it in between.
    if (list) list->retain();
    if (m_seList) m_seList->release();
    m_seList = list;
}

bool CustomResultLayer::init(engine::Sprite* picture, unsigned from, unsigned to, const std::string& name,
                             int value) {
    if (!engine::Layer::init()) return false;
    // The layer keeps its own reference until the destructor, as unitFrameIn takes the picture off
    // one parent before giving it to another. Retain comes before release for the same reason as
    // in setSEList.
    if (picture) picture->retain();
    if (m_picture) m_picture->release();
    m_picture = picture;
    m_from = from;
    m_to = to;
    m_name = name;
    m_value = value;
    m_delay = kDelay;
    // An empty list is in place from the start, so unitFrameIn can queue its sound even when the
    // caller sets no list.
    setSEList(engine::Array::create());
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

const char* CustomResultLayer::lightAnimation(int type) {
    // The order must follow the Type enum, since the type is the index. A type outside 0 to 4 gets
    // the first entry.
    static const char* names[] = {"unit_custom_kyoka_light", "unit_custom_skillkyoka_light", "unit_custom_sinka_light",
                                  "unit_custom_wepon_light", "unit_custom_forcetip_light"};
    return type >= 0 && type <= 4 ? names[type] : names[0];
}

const char* CustomResultLayer::textAnimation(int type) {
    static const char* names[] = {"unit_custom_kyoka_text", "unit_custom_skillkyoka_text", "unit_custom_sinka_text",
                                  "unit_custom_wepon_text", "unit_custom_forcetip_text"};
    return type >= 0 && type <= 4 ? names[type] : names[0];
}

int CustomResultLayer::evolvedCardOf(int cardId) {
    return UnitEvolutionDataManager::sharedInstance()->getEvolutionUnit(cardId);
}

engine::Color3B CustomResultLayer::flashColour() const {
    return m_type == kTypeSkillUp ? engine::Color3B(255, 0, 0) : engine::Color3B(255, 255, 255);
}

void CustomResultLayer::playAnimation(const char* name, const engine::Vec2& at, int z, bool loop, float scale) {
    ParticleLayer* effects = ParticleLayer::shared();
    // The animation gets the same m_delay as the flashes, so changing that field moves them
    // together.
    SSPlayer* player = effects->createSsba(name, at, m_delay, false, false);
    if (!player) {
        engine::log("CustomResultLayer: no animation %s", name);
        return;
    }
    player->setZOrder(z);
    if (player->getParent()) player->getParent()->reorderChild(player, z);
    if (loop) player->playAtLoop();
    // A scale of 0 means "leave the player's own scale"; the light animations use this.
    if (scale > 0.0f) player->setScale(scale);
}

void CustomResultLayer::onEnter() {
    engine::Layer::onEnter();
    engine::Sprite* backdrop = engine::Sprite::create("bic/dialog/popupbg.png");
    if (backdrop) {
        backdrop->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        backdrop->setPosition(engine::Vec2(0.0f, 0.0f));
        addChild(backdrop, -1);
    }
    ParticleLayer* effects = ParticleLayer::shared();
    // The reset comes before this cut-in puts any animation or frame on the shared layer.
    effects->reset();
    addChild(effects);

    engine::Vec2 centre = misc::getScreenCenter();
    if (m_type != kTypeEvolution) {
        unitFrameIn();
        // This timer closes the cut-in after kDuration, 3 s, if no tap has done so before.
        runAction(engine::Sequence::create(engine::DelayTime::create(kDuration),
                                           engine::CallFunc::create(this, engine::callfunc_selector(&CustomResultLayer::endResult)),
                                           nullptr));
        playAnimation(lightAnimation(m_type), centre, 1, true, 0.0f);
        playText();
        engine::LayerColor* white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 30),
                                                               misc::getScreenWD() * 1.2f, misc::getScreenHT() * 1.2f);
        // Hidden at first, or its alpha of 30 would tint the screen during the wait. It appears at
        // 0.5 s, together with the flash on the picture, fades out in 0.2 s and removes itself.
        white->setVisible(false);
        addChild(white, 5);
        white->runAction(engine::Sequence::create(engine::DelayTime::create(m_delay), engine::Show::create(),
                                                  engine::EaseOut::create(engine::FadeTo::create(0.2f, 0), 2.0f),
                                                  engine::RemoveSelf::create(), nullptr));
        return;
    }
    // Customisation: the light, a white-out, the silhouettes of the old and
    // the new form, then the new form comes in with the text.
    playAnimation(lightAnimation(m_type), centre, 1, true, 0.0f);
    engine::LayerColor* white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 0), misc::getDisplayWD(),
                                                           misc::getDisplayHT());
    addChild(white, 5);
    // The white layer's sequence drives the whole customisation: white is full at 1.0 s and the
    // silhouettes start, the new form comes in at 4.0 s, the white is gone at 4.3 s and the cut-in
    // closes at 7.8 s. The 3 s wait must stay longer than the silhouettes, which take 2.5 s.
    white->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.5f), engine::FadeIn::create(0.5f),
        engine::CallFunc::create(this, engine::callfunc_selector(&CustomResultLayer::playEffectEvolusionCutInUnit)),
        engine::DelayTime::create(3.0f),
        engine::CallFunc::create(this, engine::callfunc_selector(&CustomResultLayer::evolutionFrameIn)),
        engine::FadeOut::create(0.3f), engine::DelayTime::create(3.5f),
        engine::CallFunc::create(this, engine::callfunc_selector(&CustomResultLayer::endResult)), nullptr));
}

void CustomResultLayer::playText() {
    playAnimation(textAnimation(m_type), engine::Vec2(misc::getScreenWD(0.53f), misc::getScreenHT(0.18f)), 3, false,
                  misc::getScreenRate(0.6f));
}

void CustomResultLayer::evolutionFrameIn() {
    // For a customisation the text is held back until here, so it does not play over the
    // silhouettes.
    unitFrameIn();
    playText();
}

void CustomResultLayer::unitFrameIn() {
    // Skipping opens m_delay after the picture starts to come in: at 0.5 s for the plain types, at
    // 4.5 s for a customisation.
    scheduleOnce(engine::schedule_selector(&CustomResultLayer::skipAfterDelay), m_delay);
    // The sound goes to the end of the list, behind any the caller has put there, and playSE takes
    // from the front.
    if (m_seList) m_seList->addObject(engine::String::createWithFormat("%d", kFrameInSe));
    if (!m_picture) return;
    ParticleLayer* effects = ParticleLayer::shared();
    // Any earlier frame goes first, as its cleanup would also stop actions running on a picture
    // still inside it.
    if (effects->getChildByTag(kFrameTag)) effects->removeChildByTag(kFrameTag, true);
    engine::Node* frame = engine::Node::create();
    m_picture->setScale(1.0f);
    m_picture->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_picture->setPosition(engine::Vec2(misc::getScreenWD(1.0f), misc::getScreenHT(0.53f)));
    m_picture->setOpacity(0);
    m_picture->stopAllActions();
    // The picture waits 0.2 s, then slides to the centre and fades in for 0.2 s. It has settled at
    // 0.4 s, just before the flash at 0.5 s.
    m_picture->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.2f),
        engine::Spawn::create(engine::MoveTo::create(0.2f, misc::getScreenCenter()), engine::FadeIn::create(0.2f),
                              nullptr),
        nullptr));
    // Cleanup is false because the slide has just been started on the picture; true would stop it
    // and leave the picture transparent.
    if (m_picture->getParent()) m_picture->removeFromParentAndCleanup(false);
    frame->addChild(m_picture, 2);
    // The flash keeps to the picture's shape: the same picture, tinted and
    // added over it.
    engine::Sprite* flash = m_picture->getTexture() ? engine::Sprite::createWithTexture(m_picture->getTexture()) : nullptr;
    if (flash) {
        flash->setColor(flashColour());
        flash->setBlendFunc(engine::BlendFunc::additive());
        // As a child with its corner on the picture's corner, the flash covers the picture exactly
        // and moves with it.
        flash->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        flash->setPosition(engine::Vec2(0.0f, 0.0f));
        flash->setOpacity(0);
        flash->setVisible(false);
        m_picture->addChild(flash, 3);
        // The sound is tied to the flash: a picture without a texture gets neither. Opacity climbs
        // to 170 in 0.2 s and falls back to 0 in 0.3 s.
        flash->runAction(engine::Sequence::create(
            engine::DelayTime::create(m_delay),
            engine::CallFunc::create(this, engine::callfunc_selector(&CustomResultLayer::playSE)), engine::Show::create(),
            engine::FadeTo::create(0.2f, 170), engine::FadeTo::create(0.3f, 0), nullptr));
    }
    effects->addChild(frame, 2, kFrameTag);
}

void CustomResultLayer::playEffectEvolusionCutInUnit() {
    engine::Vec2 centre(misc::getDisplayWD() * 0.5f, misc::getDisplayHT() * 0.5f);
    // For this type m_value holds the card id from before the customisation.
    std::string oldPath = picturePath(m_value);
    std::string newPath = picturePath(evolvedCardOf(m_value));
    // Black tint turns the card picture into a silhouette. All are created at once and lie above
    // the white layer at z 5; the delays in their steps set the order in which they are seen.
    auto silhouette = [&](const std::string& path, float scale, int z, uint8_t opacity,
                          engine::FiniteTimeAction* steps) {
        engine::Sprite* s = engine::Sprite::create(path);
        if (!s) s = misc::createUnitSprite(0);
        if (!s) return;
        s->setColor(engine::Color3B(0, 0, 0));
        s->setScale(scale);
        s->setOpacity(opacity);
        s->setPosition(centre);
        addChild(s, z);
        s->runAction(steps);
    };
    // First the old form shrinks and fades, gone at 0.5 s.
    silhouette(oldPath, 1.5f, 6, 255,
               engine::Sequence::create(engine::ScaleTo::create(0.3f, 0.8f), engine::FadeOut::create(0.2f),
                                        engine::RemoveSelf::create(), nullptr));
    // Then the new form grows from 0.2 to full size by 0.9 s and stays until 1.4 s.
    silhouette(newPath, 0.2f, 7, 0,
               engine::Sequence::create(engine::DelayTime::create(0.5f),
                                        engine::Spawn::create(engine::ScaleTo::create(0.4f, 1.0f),
                                                              engine::FadeIn::create(0.4f), nullptr),
                                        engine::DelayTime::create(0.5f), engine::RemoveSelf::create(), nullptr));
    // The old form returns at 1.4 s; a fade of zero length makes it appear at once. It is gone at
    // 1.8 s.
    silhouette(oldPath, 1.0f, 6, 0,
               engine::Sequence::create(engine::DelayTime::create(1.4f), engine::FadeIn::create(0.0f),
                                        engine::DelayTime::create(0.2f), engine::FadeOut::create(0.2f),
                                        engine::RemoveSelf::create(), nullptr));
    // The new form shows a last time from 2.1 s to 2.5 s.
    silhouette(newPath, 1.0f, 7, 0,
               engine::Sequence::create(engine::DelayTime::create(2.1f), engine::FadeIn::create(0.0f),
                                        engine::DelayTime::create(0.2f), engine::FadeOut::create(0.2f),
                                        engine::RemoveSelf::create(), nullptr));
}

// The scheduler passes a float, which skipEnable_true does not take.
void CustomResultLayer::skipAfterDelay(float) { skipEnable_true(); }

void CustomResultLayer::playSE() {
    if (!m_seList || m_seList->count() == 0) return;
    // One sound is used up per call, the oldest first. An entry that is not a string is dropped
    // without a sound.
    auto* first = engine::as<engine::String>(m_seList->objectAtIndex(0));
    if (first) misc::playSe(first->intValue());
    m_seList->removeObjectAtIndex(0);
}

void CustomResultLayer::skipEnable_true() { m_skip = true; }

void CustomResultLayer::endResult() { removeFromParentAndCleanup(true); }

bool CustomResultLayer::ccTouchBegan(engine::Touch*, engine::Event*) {
    // Removal may destroy the layer, so nothing after it may use a member.
    if (m_skip) {
        misc::playSe(kSkipSe);
        removeFromParentAndCleanup(true);
    }
    // The touch is claimed even while skipping is still closed, so it does not reach the screens
    // below.
    return true;
}

void CustomResultLayer::onExit() {
    ParticleLayer* effects = ParticleLayer::shared();
    // Both ways of closing, the timer and a tap, pass through here. The picture itself lives on
    // until the destructor releases it.
    if (effects->getChildByTag(kFrameTag)) effects->removeChildByTag(kFrameTag, true);
    engine::Layer::onExit();
}
