/*
 * Plays skill effects from the battle code on a developer screen, in one of two modes. m_team
 * chooses the mode: team skills use the entered m_skillId, weapon skills take no id. Pictures of
 * the team skills are cleared when the screen exits.
 */
#include "Others/UniteSkillTestScene.h"

#include <cstdlib>

#include "engine/base/Values.h"

#include "Battle/BattleRoad.h"
#include "engine/scene/Director.h"
#include "engine/ui/ControlButton.h"

bool UniteSkillTestLayer::init() {
    if (!DeveloperTestLayer::init()) return false;
    m_idButton = addButton("スキルIDを設定", 240, 20, engine::cccontrol_selector(&UniteSkillTestLayer::onPushedSetId));
    m_modeButton = addButton("連携スキル", 240, 100, engine::cccontrol_selector(&UniteSkillTestLayer::onPushedMode));
    addButton("play", 420, 20, engine::cccontrol_selector(&UniteSkillTestLayer::onPushedPlay));
    addButton("戻る", 720, 20, engine::cccontrol_selector(&UniteSkillTestLayer::onPushedBack));
    return true;
}

void UniteSkillTestLayer::onExit() {
    BattleRoad::clearTeamSkillPictures();
    DeveloperTestLayer::onExit();
}

void UniteSkillTestLayer::onPushedSetId(engine::Ref*, engine::ControlEvent) {
    askId(std::to_string(m_skillId), engine::callfuncO_selector(&UniteSkillTestLayer::onIdEntered));
}

void UniteSkillTestLayer::onIdEntered(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // Text that doesn't start with a number becomes 0, while an empty entry keeps the old id.
    if (typed && !typed->getString().empty()) m_skillId = std::atoi(typed->getString().c_str());
}

void UniteSkillTestLayer::onPushedMode(engine::Ref*, engine::ControlEvent) {
    m_team = !m_team;
    // The title names the mode now in force, not the one a press would bring. The id button is
    // hidden in weapon mode, where the id has no use.
    if (m_modeButton) m_modeButton->setTitleForState(m_team ? "連携スキル" : "ウェポンスキル", engine::ControlState::NORMAL);
    if (m_idButton) m_idButton->setVisible(m_team);
}

void UniteSkillTestLayer::onPushedPlay(engine::Ref*, engine::ControlEvent) {
    engine::Director* director = engine::Director::getInstance();
    director->pause();
    if (!m_team) BattleRoad::playWeaponSkillEffects();
    else BattleRoad::playTeamSkillEffect(m_skillId);
    director->resume();
}
