/*
 * Plays the effect of one skill id, which the layer keeps between presses. onPushedSetId() offers
 * the current id for editing, onIdEntered() takes the typed text, and onPushedPlay() passes the id
 * to BattleRoad.
 */
#include "Others/CommandSkillTestScene.h"

#include <cstdlib>

#include "engine/base/Values.h"

#include "Battle/BattleRoad.h"

bool CommandSkillTestLayer::init() {
    if (!DeveloperTestLayer::init()) return false;
    addButton("スキルIDを設定", 240, 20, engine::cccontrol_selector(&CommandSkillTestLayer::onPushedSetId));
    addButton("play", 420, 20, engine::cccontrol_selector(&CommandSkillTestLayer::onPushedPlay));
    addButton("戻る", 720, 20, engine::cccontrol_selector(&CommandSkillTestLayer::onPushedBack));
    return true;
}

void CommandSkillTestLayer::onPushedSetId(engine::Ref*, engine::ControlEvent) {
    askId(std::to_string(m_skillId), engine::callfuncO_selector(&CommandSkillTestLayer::onIdEntered));
}

void CommandSkillTestLayer::onIdEntered(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // An empty entry keeps the former id, while text that does not start with a number becomes 0
    // through atoi.
    if (typed && !typed->getString().empty()) m_skillId = std::atoi(typed->getString().c_str());
}

void CommandSkillTestLayer::onPushedPlay(engine::Ref*, engine::ControlEvent) { BattleRoad::playCommandSkillEffect(m_skillId); }
