/*
 * Plays an animation picked by a typed id on a developer screen. The id is kept in m_id between
 * presses, so play repeats the last one entered. The effects run on a shared particle layer, which
 * this screen borrows and gives back when it exits.
 */
#include "Others/SsbaTestScene.h"

#include <cstdlib>

#include "engine/base/Values.h"

#include "Misc/ParticleLayer.h"
#include "Misc/misc.h"
#include "engine/scene/Director.h"

bool SsbaTestLayer::init() {
    if (!DeveloperTestLayer::init()) return false;
    addButton("set ssba id", 240, 20, engine::cccontrol_selector(&SsbaTestLayer::onPushedSetId));
    addButton("play", 420, 20, engine::cccontrol_selector(&SsbaTestLayer::onPushedPlay));
    addButton("戻る", 720, 20, engine::cccontrol_selector(&SsbaTestLayer::onPushedBack));
    return true;
}

void SsbaTestLayer::onExit() {
    ParticleLayer::shared()->releaseBy(this);
    DeveloperTestLayer::onExit();
}

// The length limit comes before atoi, so the number can't overflow: "0042" gives 42, while "0000",
// "12a" and "12345" give 0.
int SsbaTestLayer::animationNumber(const std::string& id) {
    if (id.empty() || id.size() > 4) return 0;
    for (char c : id)
        if (c < '0' || c > '9') return 0;
    int n = std::atoi(id.c_str());
    return n >= 1 && n <= 9999 ? n : 0;
}

void SsbaTestLayer::onPushedSetId(engine::Ref*, engine::ControlEvent) {
    askId(m_id, engine::callfuncO_selector(&SsbaTestLayer::onIdEntered));
}

void SsbaTestLayer::onIdEntered(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // An empty entry keeps the previous id.
    if (typed && !typed->getString().empty()) m_id = typed->getString();
}

void SsbaTestLayer::onPushedPlay(engine::Ref*, engine::ControlEvent) {
    engine::Director* director = engine::Director::getInstance();
    director->pause();
    ParticleLayer* effects = ParticleLayer::shared();
    // The layer is shared, so it is reset before being attached and filled again.
    effects->reset();
    addChild(effects, 5);
    engine::Vec2 centre = misc::getScreenCenter();
    if (int number = animationNumber(m_id))
        effects->createSsba(number, centre, 0.0f, false, false);
    else
        effects->createSsba(m_id, centre, 0.0f, false, false);
    director->resume();
}
