// Plain copies of the master rows and party data a battle needs, read once
// when the battle is built (BattleStageLoader) so that the frame step never
// queries the database and a missing row is found before the fight starts.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace battle {

// The team skill the tutorial fires.
constexpr int kTutorialTeamSkillId = 2005;

// One form of a unit template ("cardtransformations").
struct FormRecord {
    int transformationType = 0;  // 1 vehicle, 2 robot
    int weaponType = 1;
    int protectorType = 1;
    int baseAttack = 0;
    int baseDefense = 0;
    int attackLimit = 1;
    float moveSpeed = 0.0f;
    float attackSpeed = 1.0f;
    int toughness = 0;
    float knockBack = 0.0f;
    float reach = 0.0f;
    float critical = 0.0f;
};

// A unit template with its setting row, both forms, its rarity's cost and
// its command skill's cost and delay.
struct CardRecord {
    int cardId = 0;
    int baseCardId = 0;
    std::string name;
    int rarity = 1;
    int costVq = 0;
    int race = 1;
    int element = 1;
    int baseHp = 0;
    int vqBonus = 0;
    int rarityCost = 0;       // cardrarities.cost
    int commandSkillId = 0;
    int skillCost = 0;        // command skill cost
    float skillDelay = 0.0f;  // command skill delay
    int attackType = 1;       // cardsettings motion type 1..3
    bool reverseFlag = false;
    bool sandFlag = false;
    FormRecord vehicle;  // transformation type 1
    FormRecord robot;    // transformation type 2
};

// The fighting values of an enemy row ("enemies").
struct EnemyRecord {
    int enemyId = 0;
    std::string name;
    int sp = 0;
    int lifePoint = 0;
    int attack = 0;
    int defense = 0;
    int attackLimit = 1;
    int moveSpeed = 0;
    float attackSpeed = 1.0f;
    int toughness = 0;
    int knockBack = 0;
    int reach = 0;
    float critical = 0.0f;
};

// One berserk step of a boss ("enemybossberserkrates").
struct BerserkStep {
    float hpRate = 0.0f;
    float attackRate = 1.0f;
};

// A boss row ("enemybosses") with its berserk steps in table order.
struct BossRecord {
    int enemyId = 0;
    int berserkId = 0;
    int pierceAttackPoint = 0;
    float pierceAttackRate = 0.0f;  // compared with a roll of 0..99
    int pierceAttackReach = 0;
    std::vector<BerserkStep> steps;
};

// One scheduled enemy of a wave.
struct EnemyPopInfo {
    bool isBoss = false;
    int cardId = 0;
    int enemyId = 0;
    int attackElements = 1;
    int weaponId = 1;
    int protectorId = 1;
    int transformType = 1;
    int level = 1;
    float sortieTime = 0.0f;
};

// One quest-category element row ("questcategory_elements").
struct QuestElementRow {
    int elementId = 0;
    float value = 100.0f;
};

// The damage row of a skill ("cardskilldamages"): the element factor.
struct SkillDamageRecord {
    bool present = false;
    float effectValue = 0.0f;
    float effectValueLimit = 0.0f;
};

// The status row of a skill ("cardskillstatuses").
struct SkillStatusRecord {
    bool present = false;
    int parameterId = 0;  // 3 attack, 4 defence, 12 power-up
    std::string target;   // "player" raises the own side, anything else lowers the enemies
    std::vector<int> targetElements;  // 0 matches every unit
    float effectValue = 0.0f;
    float effectValueLimit = 0.0f;
};

// The special row of a skill ("cardskillspecials").
struct SkillSpecialRecord {
    bool present = false;
    int specialId = 0;  // 1..8
    float triggerRate = 0.0f;
    float triggerRateLimit = 0.0f;
    float effectValue = 0.0f;
    float effectValueLimit = 0.0f;
    int effectTime = 0;
    int effectTimeLimit = 0;
};

// A command or team skill ("cardskills") with its optional rows.
struct SkillRecord {
    int id = 0;
    std::string name;
    int levelLimit = 1;
    int cost = 0;
    int damage = 0;
    int damageLimit = 0;
    float delay = 0.0f;
    int elementIds = 0;
    SkillDamageRecord damageRow;
    SkillStatusRecord status;
    SkillSpecialRecord special;
};

// The cast requirement of a team skill: up to five member cards.
struct TeamSkillRecord {
    int skillId = 0;
    std::array<int, 5> cardIds{{0, 0, 0, 0, 0}};
};

// A weapon template ("passiveskills") as its passive skill needs it.
struct WeaponSkillRecord {
    int id = 0;
    int levelLimit = 1;
    int parameterType = 0;
    int parameterId = 0;
    std::vector<int> targetElements;
    float effectValue = 0.0f;
    float effectValueLimit = 0.0f;
    float triggerRate = 0.0f;
    float triggerRateLimit = 0.0f;
};

// A weapon fitted to a party unit.
struct FittedWeapon {
    std::string uniqueId;
    int weaponId = 0;
    int level = 1;
};

// One owned party unit, as the battle needs it.
struct PartyMember {
    bool present = false;
    std::string uniqueId;
    CardRecord card;
    bool awakened = false;
    int skillLevel = 1;
    int hp = 0;
    int vqBonus = 0;
    int robotAttack = 0;
    int robotDefense = 0;
    int vehicleAttack = 0;
    int vehicleDefense = 0;
    // "damage_rate" of the unit's attack-element rows, by position 0..4.
    std::array<float, 5> damageRates{{100.0f, 100.0f, 100.0f, 100.0f, 100.0f}};
    // Sum of power / 1000 of the fitted element force chips (rune effect 3).
    float elementChipPower = 0.0f;
    // The fitted weapons, in fitting order.
    std::vector<FittedWeapon> weapons;
};

// The size rows of a grade, in table order: probability and scale.
struct EnemySizeRow {
    int probability = 0;
    float scale = 0.0f;
};

// State stored at a wave start for a resumed battle (range-checked by the
// loader against the quest it belongs to).
struct ResumeState {
    bool present = false;  // the battle starts from a stored wave of 2 or more
    int wave = 1;
    int vq = 0;
    int vqLevel = 0;
    int playerBaseHp = 0;
    int enemyBaseHp = 0;
    int rescue = 0;
    float time = 0.0f;
    std::array<int, 4> rewards{{0, 0, 0, 0}};
    std::array<bool, 5> onField{{false, false, false, false, false}};
    std::array<int, 5> level{{1, 1, 1, 1, 1}};
    std::array<int, 5> form{{1, 1, 1, 1, 1}};
    // The battlefield's drop pools and items (written at each wave start).
    std::map<int, float> dropPool;
    std::map<int, int> cardPool, weaponPool, chipPool;
    // What was picked up so far (gold and items), reported at the end.
    std::map<int, int> gotItems;
    int cubeCount = 0;
    int tornadoCount = 0;
    bool cubeUsable = true;
    bool tornadoUsable = true;
};

// Everything a battle reads from the master data, the party and the resume
// store, gathered before the fight.
// ---- the battlefield's extras: drops, items, rescuers ----

// One drop row of the quest with its grade coefficients (hasCoefficient false:
// the grade has no row for the thing, so it never drops) and, for items, the
// item category and evolution quality.
struct QuestThingRow {
    std::string thingType;  // "Card", "Currency", "Item", "Passiveskill", "Rune"
    int thingId = 0;
    int quantityMin = 0;
    int quantityMax = 0;
    int dropRateMin = 0;
    int dropRateMax = 0;
    bool hasCoefficient = false;
    int quantityCoefficient = 0;
    int dropRateCoefficient = 0;
    int itemCategory = 0;
    int evolutionQuality = 0;
};

// A rescuer offered by the quest entry's answer.
struct RescueCandidateRecord {
    std::string playerId;
    std::string name;
    int cardId = 0;
    int level = 1;
    bool isFriend = false;
};

// One unit the player owns, for the free rescue of each wave.
struct OwnUnitRecord {
    int cardId = 0;
    int level = 1;
    int rarity = 0;
};

// What the battlefield's extras read: drop rows, item holdings, rescuers,
// the own units, and what a resumed battle restores of them.
struct BattleFieldStage {
    std::vector<QuestThingRow> questThings;
    int cubeCount = 0;
    int tornadoCount = 0;
    std::vector<RescueCandidateRecord> rescueCandidates;
    std::vector<OwnUnitRecord> ownUnits;
    int ownUnitCount = 0;
    // Restored at a resume past wave 1.
    bool poolsRestored = false;
    std::map<int, float> dropPool;
    std::map<int, int> cardPool, weaponPool, chipPool;
    std::map<int, int> gotItems;
    bool cubeUsable = true;
    bool tornadoUsable = true;
};

struct BattleStage {
    int questCategoryId = 1;
    int categoryId = 1;
    int areaNo = 1;
    int stageNo = 1;
    int questNo = 1;
    int questGradeId = 1;
    int questLevel = 0;
    std::string categoryType;
    int waveMax = 1;
    int bgNo = 0;
    int questEnemyCount = 0;
    // Schedules of waves 1..waveMax (index wave - 1), each in row order.
    std::vector<std::vector<EnemyPopInfo>> waves;
    std::map<int, EnemyRecord> enemies;  // by enemy id
    std::map<int, BossRecord> bosses;    // by enemy id
    std::map<int, CardRecord> cards;     // by card id (enemy looks, rescue units)
    std::array<PartyMember, 5> party;
    std::vector<QuestElementRow> questElements;
    std::vector<EnemySizeRow> enemySizes;
    int playerSp = 0;           // the player's stored energy
    int playerBaseHp = 30000;   // the player's general life points
    int enemyBaseId = 2;        // the quest general's number
    int enemyBaseHp = 20000;    // the general's life points
    float enemyBaseDistance = 0.9f;
    ResumeState resume;
    // Command skills of the party, team skills and what the tutorial fires, by id.
    std::map<int, SkillRecord> skills;
    // Team-skill cast requirements by skill id.
    std::map<int, TeamSkillRecord> teamSkills;
    // Weapon templates of the fitted weapons, by weapon id.
    std::map<int, WeaponSkillRecord> weaponSkills;
    BattleFieldStage field;
};

}  // namespace battle
