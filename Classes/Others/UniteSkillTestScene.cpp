#include "Others/UniteSkillTestScene.h"

#include <cstdlib>

#include "engine/base/Values.h"

#include "Battle/BattleModel.h"
#include "Battle/BattleStageLoader.h"
#include "Battle/BattleTeamSkills.h"
#include "Battle/SkillEffectLayer.h"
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
    UniteSkillEffectLayer::clearCache();
    DeveloperTestLayer::onExit();
}

void UniteSkillTestLayer::onPushedSetId(engine::Ref*, engine::ControlEvent) {
    askId(std::to_string(m_skillId), engine::callfuncO_selector(&UniteSkillTestLayer::onIdEntered));
}

void UniteSkillTestLayer::onIdEntered(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    if (typed && !typed->getString().empty()) m_skillId = std::atoi(typed->getString().c_str());
}

void UniteSkillTestLayer::onPushedMode(engine::Ref*, engine::ControlEvent) {
    m_team = !m_team;
    if (m_modeButton) m_modeButton->setTitleForState(m_team ? "連携スキル" : "ウェポンスキル", engine::ControlState::NORMAL);
    if (m_idButton) m_idButton->setVisible(m_team);
}

void UniteSkillTestLayer::onPushedPlay(engine::Ref*, engine::ControlEvent) {
    engine::Director* director = engine::Director::getInstance();
    director->pause();
    if (!m_team) {
        std::vector<battle::SseInfo> queue;
        for (int i = 1; i <= 5; ++i) queue.push_back(battle::SseInfo{static_cast<uint32_t>(i), static_cast<uint32_t>(1000 + i), 0});
        StartupSkillEffectLayer::show(queue);
    } else {
        UniteSkillEffectLayer::clearCache();
        battle::BattleStage stage;
        battle::BattleStageLoader::loadTeamSkills(stage);
        battle::UniteSkillDirector members;
        members.init(stage.teamSkills);
        std::vector<int> ids = members.getCastReqUnitIds(m_skillId);
        int count = static_cast<int>(ids.size());
        for (int i = 0; i < count; ++i) UniteSkillEffectLayer::makeCache(count, i + 1, ids[i]);
        if (count > 0) UniteSkillEffectLayer::show(count, m_skillId, 480, 320);
    }
    director->resume();
}
