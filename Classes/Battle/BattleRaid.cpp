// The raid battle's own steps (a timed fight against a raid boss: energy
// flows in by itself, the enemy base cannot fall, damage scores raid points)
// and the hooks the scripted tutorial calls by name.
#include <algorithm>

#include "Battle/BattleModel.h"

namespace battle {

// ---- raid ----

void BattleModel::setNextRaid() {
    // The energy income of the wave from the party's bonuses by rarity,
    // added to the previous wave's income, then divided by 50.
    double sum = static_cast<double>(m_raidVqIncome);
    for (const UnitRef& ref : m_deckUnits) {
        const BattleUnit* unit = ref.get();
        if (!unit->hasStats()) continue;
        double bonus = static_cast<double>(unit->m_vqBonus);
        switch (unit->m_rarity) {
            case 1:
            case 2: sum += bonus; break;
            case 3: sum += bonus * 1.05; break;
            case 4: sum += bonus * 1.1; break;
            case 5: sum += bonus * 1.2; break;
            default: break;
        }
        sum = static_cast<double>(toInt(sum));
    }
    m_raidVqIncome = toInt(sum) / 50;
    m_raidVqFraction = 0.0f;

    // The wave start itself (enemies cleared, units back on the start line,
    // buffs and weapon skills, camera, schedule, resume restore and save).
    nextWave();
    // A wave without a boss has no entrance to wait for.
    const auto& rows = m_stage.waves[static_cast<std::size_t>(std::clamp(m_wave, 1, m_waveMax) - 1)];
    bool boss = std::any_of(rows.begin(), rows.end(), [](const EnemyPopInfo& p) { return p.isBoss; });
    if (!boss) m_isRaidIntro = false;
    m_isEffectPaused = false;
    emit(BattleEventType::RaidWaveStart, nullptr, m_wave, m_raidVqIncome);
    rescueMyUnit();
}

void BattleModel::setRaidBoss(BattleUnit* boss) {
    boss->m_y = m_geometry.ht(0.35f);
    boss->m_scale = 2.0f * m_config.unitScale;
    boss->m_isBoss = 1;
    m_bossCardId = boss->m_cardId;
    emit(BattleEventType::RaidBossSet, boss);
    schedule(3.0f, kTimerRaidEntrance, boss->m_enemyUniqueId);
}

void BattleModel::RaidAnimation(BattleUnit* boss) {
    boss->m_form = 0;
    boss->changeAnimation(17, false);
    schedule(1.0f, kTimerRaidEntranceWarning, boss->m_enemyUniqueId);
}

// ---- tutorial hooks ----

void BattleModel::resumeFromTutorial() {
    m_isTutorialPaused = false;
    if (m_isPaused) setPaused(false);
    m_isEffectPaused = false;
}

void BattleModel::initWave1FromTutorial() {
    m_enemyPopInfo.clear();
    m_tutorialStagedWave = std::max(m_tutorialStagedWave, 1);
    m_waveMax = 2;
    m_vq = 5000;
    calcVq(0);
    emit(BattleEventType::WaveStart, nullptr, m_wave, m_waveMax);
}

void BattleModel::initWave2FromTutorial() {
    m_enemyPopInfo.clear();
    m_tutorialStagedWave = std::max(m_tutorialStagedWave, 2);
    m_vq = 5000;
    calcVq(0);
}

namespace {
void spawn(BattleModel& model, int& alive, int cardId, int enemyId, int element, int weapon, int protector, int form,
           int level, bool boss) {
    if (model.createEnemy(cardId, enemyId, element, weapon, protector, form, level, boss)) ++alive;
}
}  // namespace

void BattleModel::createEnemy7FromTutorial() {
    for (int i = 0; i < 2; ++i) spawn(*this, m_aliveEnemyCount, 118, 118, 5, 2, 2, 2, 1, false);
}

void BattleModel::createEnemy8FromTutorial() {
    for (int f : {1, 2, 2, 1, 2, 2, 1, 2}) spawn(*this, m_aliveEnemyCount, 118, 118, 5, 2, 2, f, 1, false);
}

void BattleModel::createEnemy11FromTutorial() { spawn(*this, m_aliveEnemyCount, 3, 3, 3, 2, 1, 2, 1, false); }

void BattleModel::createEnemy12FromTutorial() { spawn(*this, m_aliveEnemyCount, 2014, 5012, 5, 3, 3, 2, 1, true); }

void BattleModel::resetCooltimeFromTutorial() {
    for (const UnitRef& unit : m_deckUnits) unit->setCoolTime(0.0f);
}

void BattleModel::moveEbaseFromTutorial() {
    m_enemyBase->m_x = m_playerBase->m_x + m_geometry.screenWidth;
    m_enemyBase->m_y = m_geometry.ht(0.52f);
}

void BattleModel::showStartupSkillFromTutorial() {
    m_startupCutIns.clear();
    m_startupCutIns.push_back(SseInfo{169, 17, 1});
    for (const UnitRef& unit : m_fieldUnits) {
        if (unit->m_cardId != 169) continue;
        for (int element = 1; element <= 5; ++element) {
            buffInfo info;
            info.level = 10;
            info.element = element;
            info.amount = 25.0f;
            info.weaponCount = 1;
            info.stacks = 0;
            info.time = 0.0f;
            info.shown = true;
            info.expiring = true;
            unit->m_buffs[10 * element + 1] = info;
        }
    }
    emit(BattleEventType::StartupSkillCutIns, nullptr, 1);
}

void BattleModel::setEnemyHpLowFromTutorial() {
    for (const UnitRef& enemy : m_enemies) {
        enemy->m_hp /= 64;
        if (enemy->isBase()) m_enemyBaseHp = enemy->m_hp;
    }
}

}  // namespace battle
