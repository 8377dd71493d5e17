/*
 * Draws a base as looping animations started inside the one shared ParticleLayer, which init makes
 * a child of this background. The update methods turn a level into an animation name, purge the
 * previous player and keep the new one by weak reference. A background can start animations only
 * while it is the shared layer's parent, and its destructor clears that layer on the same
 * condition. Drawing order runs from the base (0) through the equipment maker (1) and the back
 * light (2) to the core (3).
 */
#include "Base/BaseBgLayer.h"

#include <cstdio>

#include "Base/OrbicoreDirector.h"
#include "Data/Factory.h"
#include "Data/Player.h"
#include "Data/PlayerFactory.h"
#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "SSPlayer/SSPlayer.h"
#include "engine/platform/TextureCache.h"

namespace {

std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, n);
    return text;
}

}  // namespace

BaseBgLayer* BaseBgLayer::createWithLevels(int baseLevel, int equipmakerLevel, int orbicoreLevel) {
    auto* layer = new BaseBgLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    layer->updateBase(baseLevel < 0 ? ownFactoryLevel(1) : baseLevel);
    layer->updateEquipmaker(equipmakerLevel < 0 ? ownFactoryLevel(2) : equipmakerLevel);
    layer->updateBacklight(false);
    // A negative core level is passed on as it is; updateOrbicore replaces it with the own core's
    // level.
    layer->updateOrbicore(orbicoreLevel);
    return layer;
}

BaseBgLayer::~BaseBgLayer() {
    // The next screen's background may have taken the shared effect layer over already.
    ParticleLayer* effects = ParticleLayer::shared();
    if (effects->getParent() == this) {
        effects->purgeAll();
        effects->removeFromParentAndCleanup(true);
        engine::TextureCache::getInstance()->removeUnusedTextures();
    }
}

bool BaseBgLayer::init() {
    if (!engine::Layer::init()) return false;
    setPosition(engine::Vec2(0, 0));
    ParticleLayer* effects = ParticleLayer::shared();
    effects->reset();
    // From here on this background is the effect layer's parent, which start() and the destructor
    // test.
    addChild(effects);
    return true;
}

int BaseBgLayer::pictureIndex(int level) {
    if (level < 1) return 0;
    if (level < 10) return 1;
    if (level < 20) return 2;
    if (level < 40) return 3;
    return 4;
}

int BaseBgLayer::ownFactoryLevel(int factoryId) {
    Factory* f = PlayerFactory::sharedInstance()->getFactoryWithId(factoryId);
    // A factory the player does not have counts as level 0, which gives picture index 0.
    return f ? f->getLevel() : 0;
}

SSPlayer* BaseBgLayer::start(const std::string& name, const engine::Vec2& at) {
    ParticleLayer* effects = ParticleLayer::shared();
    // Another background may own the effect layer by now; starting an animation would then draw
    // into that screen.
    if (effects->getParent() != this) return nullptr;
    SSPlayer* player = effects->createSsba(name, at, 0.0f, false, false);
    if (player) player->playAtLoop();
    return player;
}

void BaseBgLayer::updateBase(int level) {
    ParticleLayer::shared()->purgeSsba(m_base.get());
    // Level 15, for example, has index 2 and so plays "kichi_level2". The name is stored even when
    // start() returns null.
    m_baseName = numbered("kichi_level%d", pictureIndex(level));
    m_base.reset(start(m_baseName, misc::getScreenXY(480, 320)));
    if (SSPlayer* p = m_base.get()) p->setZOrder(0);
}

void BaseBgLayer::updateEquipmaker(int level) {
    int index = pictureIndex(level);
    engine::Vec2 at;
    // The index 1 picture sits 20 further right than the others and has 290 instead of 320 as its
    // second coordinate. Device types other than 0 add 20 to the first coordinate.
    if (misc::getDeviceType() == 0) at = index == 1 ? misc::getScreenXY(860, 290) : misc::getScreenXY(840, 320);
    else at = index == 1 ? misc::getScreenXY(880, 290) : misc::getScreenXY(860, 320);
    // The old player is remembered because reset() below overwrites the reference before the
    // purge.
    SSPlayer* previous = m_equipmaker.get();
    m_makerName = numbered("machine_level%d", index);
    m_equipmaker.reset(start(m_makerName, at));
    if (SSPlayer* p = m_equipmaker.get()) p->setZOrder(1);
    ParticleLayer::shared()->purgeSsba(previous);
}

void BaseBgLayer::updateBacklight(bool visible) {
    // The light is started once and then just shown or hidden. If another screen has emptied the
    // effect layer, the weak reference is null and the next call starts it again.
    if (!m_backlight.get()) {
        m_backlight.reset(start("orbix_hikari", misc::getScreenXY(480, 320)));
        if (SSPlayer* p = m_backlight.get()) p->setZOrder(2);
    }
    if (SSPlayer* p = m_backlight.get()) p->setVisible(visible);
}

bool BaseBgLayer::isBacklightVisible() const { return m_backlight.get() && m_backlight.get()->isVisible(); }

void BaseBgLayer::updateOrbicore(int level) {
    // The own level is looked up before the upper limit is applied, so the limit covers it too.
    // Names count from 1: level 0 plays "orbi_level1".
    if (level < 0) level = OrbicoreDirector::sharedInstance()->getLevel(Player::sharedInstance()->getUserId());
    if (level > OrbicoreDirector::kMaxLevel) level = OrbicoreDirector::kMaxLevel;
    ParticleLayer::shared()->purgeSsba(m_orbicore.get());
    m_coreName = numbered("orbi_level%d", level + 1);
    m_orbicore.reset(start(m_coreName, misc::getScreenXY(480, 320)));
    if (SSPlayer* p = m_orbicore.get()) p->setZOrder(3);
}
