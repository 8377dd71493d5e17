// Gathers what a battle needs from the current quest selection, the master
// data, the current party and the mission-resume store into a BattleStage,
// and writes a wave's state back into the resume store.
//
// Everything the store and the downloaded master data hold is checked here:
// a missing quest, wave schedule row, enemy, template, form, rarity or party
// unit makes load() answer false with a reason (the battle scene then shows
// the error dialog and leads back to the title); stored resume values outside
// their ranges are refused and the battle starts from the first wave.
#pragma once

#include <string>

#include "Battle/BattleRecords.h"

namespace battle {

class BattleStageLoader {
public:
    // Fills `stage`; false with `error` set when the battle cannot be built.
    static bool load(BattleStage& stage, std::string& error);
    // The first part of load: the quest selection, its waves and enemy sizes,
    // the stage's element and the stored wave to resume from (a fresh stage).
    static bool loadStageData(BattleStage& stage, std::string& error);
    // The template, setting, forms, rarity and command skill of a card;
    // false when the template, a form or the rarity row is missing.
    static bool loadCard(int cardId, CardRecord& out);
    // A command or team skill with its damage, status and special rows; false
    // when the skill row is missing.
    static bool loadSkill(int skillId, SkillRecord& out);
    // The team-skill cast requirements (cards linked with a card count of 2
    // or more) and their skills.
    static void loadTeamSkills(BattleStage& stage);
    // A weapon template; false when it is missing.
    static bool loadWeaponSkill(int weaponId, WeaponSkillRecord& out);
    // The enemy row; false when it is missing.
    static bool loadEnemy(int enemyId, EnemyRecord& out);
    // One held unit as a party member (false with a reason when it or its rows are missing).
    static bool loadPartyMember(const std::string& uniqueId, PartyMember& member, std::string& error);
    // The schedule of one wave; every look and enemy row is added to the
    // stage's tables. False when a row is missing.
    static bool loadWave(BattleStage& stage, int wave, std::string& error);
    // The drop rows, item holdings, rescuers, own units and their resume
    // state (never fails: what is missing simply does not drop or join).
    static void loadField(BattleStage& stage);
    // Writes a wave-start state into the mission-resume store and saves it.
    static void writeResume(const ResumeState& state);
};

}  // namespace battle
