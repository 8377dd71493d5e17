/*
 * Fills a BattleStage from the quest selection, the master tables, the player's held units and the
 * resume store, and writes a resume state back to that store. load() drives the work: quest and
 * wave count first, then each wave's schedule with the cards, enemies and bosses it names, the
 * enemy base, the party, its skills and last the stored wave state. The stage's maps are keyed by
 * id and checked before a row is read, so waves and members that share a row share one entry.
 * Missing quest, enemy or party data stops the load with an error text, while missing skill,
 * weapon, chip and size rows are tolerated.
 */
#include "Battle/BattleStageLoader.h"

#include <algorithm>

#include "Battle/MissionReturnManager.h"
#include "Data/CommandSkillTemplateManager.h"
#include "Data/DbUtilities.h"
#include "Data/DeckManager.h"
#include "Data/EnemyBossBerserkRateManager.h"
#include "Data/EnemyBossManager.h"
#include "Data/EnemyManager.h"
#include "Data/EnemySizeManager.h"
#include "Data/ForceChipEquipmentManager.h"
#include "Data/ForceChipManager.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/MasterRow.h"
#include "Data/Player.h"
#include "Data/QuestEnemyGeneralManager.h"
#include "Data/QuestEnemyManager.h"
#include "Data/QuestGradeEnemySizeManager.h"
#include "Data/QuestManager.h"
#include "Data/QuestStatusManager.h"
#include "Data/SQLiteManager.h"
#include "Data/UnitManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitSettingsManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitSkillDamage.h"
#include "Data/UnitSkillSpecial.h"
#include "Data/UnitSkillStatus.h"
#include "Data/UnitTransformationManager.h"
#include "Data/WeaponEquipmentManager.h"
#include "Data/WeaponManager.h"
#include "Data/WeaponTemplateManager.h"
#include "engine/base/Log.h"

namespace battle {

namespace {

// The row must not be null; loadCard checks both form rows before it calls this.
FormRecord formOf(const UnitTransformations* row) {
    FormRecord f;
    f.transformationType = row->getTransformationType();
    f.weaponType = row->getUnitWeaponId();
    f.protectorType = row->getUnitProtectorId();
    f.baseAttack = row->getBaseAttack();
    f.baseDefense = row->getBaseDefense();
    f.attackLimit = row->getAttackLimit();
    f.moveSpeed = row->getMoveSpeed();
    f.attackSpeed = row->getAttackSpeed();
    f.toughness = row->getToughness();
    f.knockBack = row->getKnockBack();
    f.reach = row->getReach();
    f.critical = row->getCritical();
    return f;
}

// A null list gives an empty vector. Entries that are not strings are dropped rather than stored
// as 0, so a result can be shorter than its list and positions need not match.
std::vector<int> intsOf(const engine::Array* texts) {
    std::vector<int> out;
    if (!texts) return out;
    for (engine::Ref* object : *texts) {
        if (auto* text = dynamic_cast<engine::String*>(object)) out.push_back(text->intValue());
    }
    return out;
}

// The fitted weapons of a unit with their levels; weapons not held are skipped.
void loadWeapons(const std::string& uniqueId, PartyMember& member) {
    for (const std::string& weaponId : WeaponEquipmentManager::sharedInstance()->getWeaponIdsOfUnit(uniqueId)) {
        Weapon* weapon = WeaponManager::sharedInstance()->getWeapon(weaponId);
        if (!weapon) continue;
        FittedWeapon fitted;
        fitted.uniqueId = weaponId;
        fitted.weaponId = weapon->getWeaponId();
        // A stored level of 0 or below counts as 1.
        fitted.level = std::max(1, weapon->getLevel());
        member.weapons.push_back(fitted);
    }
}

// Fills one party place from a held unit. On failure error is set and member.present is left as it
// was, because the flag is raised only after the unit and its card are both found. Weapons are
// appended to the member, so callers pass a freshly reset one: loadPartyMember resets it itself,
// and load() resets the whole stage.
bool loadMember(const std::string& uniqueId, PartyMember& member, std::string& error) {
    Unit* unit = UnitManager::sharedInstance()->getUnitData(uniqueId);
    if (!unit) {
        error = "party unit " + uniqueId + " is not held";
        return false;
    }
    if (!BattleStageLoader::loadCard(unit->getCardId(), member.card)) {
        error = "master rows of card " + std::to_string(unit->getCardId()) + " are missing";
        return false;
    }
    member.present = true;
    member.uniqueId = uniqueId;
    member.awakened = unit->getVigilityCount() > 0;
    member.skillLevel = unit->getSkillLevel();
    member.hp = unit->getHp();
    member.vqBonus = unit->getVqBonus();
    member.robotAttack = unit->getRobotAttack();
    member.robotDefense = unit->getRobotDefense();
    member.vehicleAttack = unit->getVehicleAttack();
    member.vehicleDefense = unit->getVehicleDefense();
    if (engine::Array* rows = unit->getAttackElements()) {
        // Row i goes to rate i, so the order of the rows matters. Rows beyond the member's places
        // are ignored, and places without a usable row keep their default.
        std::size_t n = std::min<std::size_t>(rows->count(), member.damageRates.size());
        for (std::size_t i = 0; i < n; ++i) {
            auto* row = dynamic_cast<engine::Dictionary*>(rows->data()[i]);
            if (row) member.damageRates[i] = MasterRow::readFloat(row, "damage_rate");
        }
    }
    float power = 0.0f;
    for (const std::string& chipId : ForceChipEquipmentManager::sharedInstance()->getChipIdsOfUnit(uniqueId)) {
        ForceChip* chip = ForceChipManager::sharedInstance()->getForceChip(chipId);
        if (!chip) continue;
        ForceChipTemplate* tpl = ForceChipTemplateManager::sharedInstance()->getChipTemplate(chip->getForceChipId());
        // Only chips with rune effect 3 and a nonzero element count. Power is held in thousandths
        // and summed over the chips: 150 and 50 give 0.15 + 0.05 = 0.2.
        if (tpl && tpl->getRuneEffectId() == 3 && tpl->getElementId() != 0)
            power += static_cast<float>(chip->getPower()) / 1000.0f;
    }
    member.elementChipPower = power;
    loadWeapons(uniqueId, member);
    return true;
}

// Decides whether the stored wave state may be resumed; one value out of range rejects the whole
// state, so load() never mixes stored and fresh values. The time is not tested here because load()
// replaces a negative one with 0.
bool resumeInRange(const MissionReturnManager& store, int waveMax) {
    // Wave 1 is a normal start, so there is something to resume only from wave 2 on. With waveMax
    // 3, stored waves 2 and 3 pass while 1 and 4 do not.
    if (store.currentWave < 2 || store.currentWave > waveMax) return false;
    if (store.vq < 0 || store.vq > MissionReturnManager::kMaxVq) return false;
    if (store.vqgetuplv < 0 || store.vqgetuplv > MissionReturnManager::kMaxVqLevel) return false;
    if (store.rescue < 0 || store.pbaseHp < 0 || store.ebaseHp < 0) return false;
    if (store.skillStone < 0 || store.zeltGold < 0 || store.parts < 0 || store.tool < 0) return false;
    for (const auto& entry : store.getLevelMap()) {
        // The keys are party places, and load() uses them directly as array indexes, so anything
        // outside 0 to 4 must be refused here before it gets there.
        if (entry.first < 0 || entry.first > 4) return false;
        if (entry.second < 1 || entry.second > 30) return false;
    }
    for (const auto& entry : store.getFormMap()) {
        if (entry.first < 0 || entry.first > 4) return false;
        if (entry.second != 0 && entry.second != 1) return false;
    }
    for (const auto& entry : store.getSortieMap()) {
        if (entry.first < 0 || entry.first > 4) return false;
    }
    return true;
}

}  // namespace

// The reset comes first so that weapons from an earlier use of the same object do not stay in the
// list that loadMember appends to.
bool BattleStageLoader::loadPartyMember(const std::string& uniqueId, PartyMember& member, std::string& error) {
    member = PartyMember();
    return loadMember(uniqueId, member, error);
}

// Needs the template, both form rows (type 1 for the vehicle, type 2 for the robot) and the rarity
// row. If any is missing it returns false before touching out; loadWave relies on this when it
// fills a reduced card after a failure.
bool BattleStageLoader::loadCard(int cardId, CardRecord& out) {
    UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(cardId);
    if (!tpl) return false;
    UnitTransformations* vehicle = UnitTransformationManager::sharedInstance()->getTransformationInfo(cardId, 1);
    UnitTransformations* robot = UnitTransformationManager::sharedInstance()->getTransformationInfo(cardId, 2);
    UnitRarity* rarity = UnitRarityManager::sharedInstance()->getUnitRarity(tpl->getRarity());
    if (!vehicle || !robot || !rarity) return false;
    out = CardRecord();
    out.cardId = cardId;
    out.baseCardId = tpl->getBaseCardID();
    out.name = tpl->getName();
    out.rarity = tpl->getRarity();
    out.costVq = tpl->getCostVq();
    out.race = tpl->getRaceType();
    out.element = tpl->getElements();
    out.baseHp = tpl->getBaseHp();
    out.vqBonus = tpl->getVqBonus();
    out.rarityCost = rarity->getCost();
    out.commandSkillId = tpl->getCommandSkillId();
    // The command skill and the setting row are optional: without them the card still loads and
    // the fields concerned keep the defaults of CardRecord.
    if (CommandSkillTemplate* skill =
            CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(tpl->getCommandSkillId())) {
        out.skillCost = skill->getCost();
        out.skillDelay = static_cast<float>(skill->getDelay());
    }
    if (UnitSetting* setting = UnitSettingsManager::getUnitSetting(cardId)) {
        out.attackType = setting->getattackType();
        out.reverseFlag = setting->getReverseFlag();
        out.sandFlag = setting->getSandFlag();
    }
    out.vehicle = formOf(vehicle);
    out.robot = formOf(robot);
    return true;
}

// Only the template is required, and out is untouched without it. The damage, status and special
// rows are looked up under the same id and are independent of each other; each marks its own part
// as present, so a skill can carry none of them or several.
bool BattleStageLoader::loadSkill(int skillId, SkillRecord& out) {
    CommandSkillTemplate* tpl = CommandSkillTemplateManager::sharedInstance()->getCommandSkillTemplate(skillId);
    if (!tpl) return false;
    out = SkillRecord();
    out.id = skillId;
    out.name = tpl->getName();
    out.levelLimit = tpl->getLevelLimit();
    // A negative cost is raised to 0, and the delay below is treated the same way.
    out.cost = std::max(0, tpl->getCost());
    out.damage = tpl->getDamage();
    out.damageLimit = tpl->getDamageLimit();
    out.delay = static_cast<float>(std::max(0, tpl->getDelay()));
    out.elementIds = tpl->getElementIds();
    auto id = static_cast<unsigned>(skillId);
    if (UnitSkillDamage* row = UnitSkillDamage::getUnitSkillDamage(id)) {
        out.damageRow.present = true;
        out.damageRow.effectValue = row->getEffectValue();
        out.damageRow.effectValueLimit = row->getEffectValueLimit();
    }
    if (UnitSkillStatus* row = UnitSkillStatus::getUnitSkillStatus(id)) {
        out.status.present = true;
        out.status.parameterId = static_cast<int>(row->getParameterId());
        out.status.target = row->getTarget();
        out.status.targetElements = intsOf(row->getTargetElementIds());
        out.status.effectValue = row->getEffectValue();
        out.status.effectValueLimit = row->getEffectValueLimit();
    }
    if (UnitSkillSpecial* row = UnitSkillSpecial::getUnitSkillSpecial(id)) {
        out.special.present = true;
        out.special.specialId = static_cast<int>(row->getSkillSpecialId());
        out.special.triggerRate = row->getTriggerRate();
        out.special.triggerRateLimit = row->getTriggerRateLimit();
        out.special.effectValue = row->getEffectValue();
        out.special.effectValueLimit = row->getEffectValueLimit();
        out.special.effectTime = row->getEffectTime();
        out.special.effectTimeLimit = row->getEffectTimeLimit();
    }
    return true;
}

// Works in two passes: the first groups the requirement rows by skill into stage.teamSkills, the
// second loads the skill behind each group. A null row list leaves the stage unchanged.
void BattleStageLoader::loadTeamSkills(BattleStage& stage) {
    engine::Array* rows = DbUtilities::sharedInstance()->getUniteSkillCastRequirements();
    if (!rows) return;
    for (engine::Ref* object : *rows) {
        auto* row = dynamic_cast<engine::Dictionary*>(object);
        if (!row) continue;
        int skillId = MasterRow::readInt(row, "cardskill_id");
        int cardId = MasterRow::readInt(row, "card_id");
        // Zero marks a free member place in the record, so a row without a card id could not be
        // told apart from an empty place and is skipped.
        if (skillId == 0 || cardId == 0) continue;
        TeamSkillRecord& record = stage.teamSkills[skillId];
        record.skillId = skillId;
        // Five member places; further rows of the same skill are ignored.
        for (int& place : record.cardIds) {
            // The first free place takes the card, so members keep row order: rows with cards 11
            // and 12 fill places 0 and 1. A repeated card takes a further place.
            if (place == 0) {
                place = cardId;
                break;
            }
        }
    }
    // The records hold only copied numbers, so the row list is no longer needed from here on.
    rows->release();
    for (const auto& entry : stage.teamSkills) {
        // A skill already loaded for a party member is not read again. A team skill without a
        // template keeps its member record but gets no entry in stage.skills, so a lookup there
        // can fail for an id found in teamSkills.
        if (stage.skills.count(entry.first)) continue;
        SkillRecord skill;
        if (loadSkill(entry.first, skill)) stage.skills[entry.first] = skill;
    }
}

// Returns false and leaves out untouched when the weapon has no template; load() then simply
// stores no skill for that weapon id.
bool BattleStageLoader::loadWeaponSkill(int weaponId, WeaponSkillRecord& out) {
    WeaponTemplate* tpl = WeaponTemplateManager::sharedInstance()->getWeaponTemplate(weaponId);
    if (!tpl) return false;
    out = WeaponSkillRecord();
    out.id = weaponId;
    out.levelLimit = static_cast<int>(tpl->getLevelLimit());
    out.parameterType = tpl->getParameterType();
    // The cap keeps an unsigned id within the range of int: 3000000000 becomes 2147483647 instead
    // of turning negative in the cast.
    out.parameterId = static_cast<int>(std::min<unsigned>(tpl->getParameterId(), 0x7FFFFFFF));
    out.targetElements = intsOf(tpl->getTargetElementsIds());
    out.effectValue = tpl->getEffectValue();
    out.effectValueLimit = tpl->getEffectValueLimit();
    out.triggerRate = tpl->getTriggerRate();
    out.triggerRateLimit = tpl->getTriggerRateLimit();
    return true;
}

bool BattleStageLoader::loadEnemy(int enemyId, EnemyRecord& out) {
    Enemy* enemy = EnemyManager::getEnemy(enemyId);
    // The manager answers defaults for an id without a row.
    if (!enemy || (enemy->getName().empty() && enemy->getLifePoint() == 0)) return false;
    out = EnemyRecord();
    out.enemyId = enemyId;
    out.name = enemy->getName();
    out.sp = static_cast<int>(enemy->getSp());
    out.lifePoint = static_cast<int>(enemy->getLifePoint());
    out.attack = static_cast<int>(enemy->getAttackPoint());
    out.defense = static_cast<int>(enemy->getDefensePoint());
    out.attackLimit = static_cast<int>(enemy->getAttackLimit());
    out.moveSpeed = static_cast<int>(enemy->getMoveSpeed());
    out.attackSpeed = enemy->getAttackSpeed();
    out.toughness = static_cast<int>(enemy->getToughness());
    out.knockBack = static_cast<int>(enemy->getKickBack());
    out.reach = static_cast<int>(enemy->getReach());
    out.critical = enemy->getCritical();
    return true;
}

// Reads one wave, counted from 1, and adds to the stage the cards, enemies and bosses it is the
// first to name. The quest fields of the stage must already be set, since they select the rows. On
// failure error is set and the wave's schedule is not stored, though cards and enemies added
// before that point remain.
bool BattleStageLoader::loadWave(BattleStage& stage, int wave, std::string& error) {
    engine::Array* rows = QuestEnemyManager::getQuestEnemyList(stage.questCategoryId, stage.categoryId, stage.areaNo,
                                                               stage.stageNo, stage.questNo, stage.questGradeId, wave);
    std::vector<EnemyPopInfo> schedule;
    // A wave without rows is not an error; it ends up with an empty schedule.
    if (rows) {
        for (engine::Ref* object : *rows) {
            auto* row = dynamic_cast<QuestEnemy*>(object);
            if (!row) continue;
            EnemyPopInfo info;
            info.cardId = static_cast<int>(row->getcardId());
            info.enemyId = static_cast<int>(row->getEnemyId());
            info.attackElements = row->getAttackElements();
            info.weaponId = static_cast<int>(row->getWeaponId());
            info.protectorId = row->getProtectorId();
            info.transformType = row->getTransformType();
            info.level = static_cast<int>(row->getLevel());
            info.sortieTime = row->getSortieTime();
            if (!stage.cards.count(info.cardId)) {
                CardRecord card;
                // Looked up before loadCard so the two failures can be told apart: no template
                // ends the load, while missing form or rarity rows only lead to the reduced card
                // below.
                UnitTemplate* tpl = UnitTemplateManager::sharedInstance()->getUnitTemplate(info.cardId);
                if (!tpl) {
                    error = "template of enemy look " + std::to_string(info.cardId) + " is missing";
                    return false;
                }
                // The failed call left card at its defaults, so whatever is not set here, such as
                // the forms and the rarity, stays at those defaults.
                if (!loadCard(info.cardId, card)) {
                    // An enemy's look needs the template and its setting row only.
                    card.cardId = info.cardId;
                    card.name = tpl->getName();
                    card.race = tpl->getRaceType();
                    card.element = tpl->getElements();
                    if (UnitSetting* setting = UnitSettingsManager::getUnitSetting(info.cardId)) {
                        card.attackType = setting->getattackType();
                        card.reverseFlag = setting->getReverseFlag();
                        card.sandFlag = setting->getSandFlag();
                    }
                }
                stage.cards[info.cardId] = card;
            }
            if (!stage.enemies.count(info.enemyId)) {
                EnemyRecord enemy;
                if (!loadEnemy(info.enemyId, enemy)) {
                    error = "enemy row " + std::to_string(info.enemyId) + " is missing";
                    return false;
                }
                stage.enemies[info.enemyId] = enemy;
            }
            EnemyBoss* boss = EnemyBossManager::getEneryBoss(info.enemyId);
            // Set for each entry, outside the check below, so later appearances of a boss are
            // flagged even though its record is built only once.
            info.isBoss = boss != nullptr;
            if (boss && !stage.bosses.count(info.enemyId)) {
                BossRecord record;
                record.enemyId = info.enemyId;
                record.berserkId = static_cast<int>(boss->getEnemyBossBerserkId());
                record.pierceAttackPoint = static_cast<int>(boss->getPierceAttackPoint());
                record.pierceAttackRate = boss->getPierceAttackRate();
                record.pierceAttackReach = static_cast<int>(boss->getPierceAttackReach());
                // Steps are kept in the order the manager returns them; a boss without any gets an
                // empty list and is still stored.
                if (engine::Array* steps = EnemyBossBerserkRateManager::getEnemyBossBerserkRates(record.berserkId)) {
                    for (engine::Ref* s : *steps) {
                        auto* step = dynamic_cast<EnemyBossBerserkRate*>(s);
                        if (step) record.steps.push_back(BerserkStep{step->getHpRate(), step->getAttackRate()});
                    }
                }
                stage.bosses[info.enemyId] = record;
            }
            schedule.push_back(info);
        }
    }
    // The list only grows, so schedules of waves read earlier are kept. Wave 3 needs at least
    // three places and is stored at index 2.
    if (static_cast<int>(stage.waves.size()) < wave) stage.waves.resize(static_cast<std::size_t>(wave));
    stage.waves[static_cast<std::size_t>(wave - 1)] = schedule;
    return true;
}

// Rebuilds the stage from nothing, so earlier contents are lost. On false, error tells the reason
// and the stage holds only what was read up to that point, so it should not be used for a battle.
bool BattleStageLoader::load(BattleStage& stage, std::string& error) {
    stage = BattleStage();
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    stage.questCategoryId = selection->getSelectQuestCategoryId();
    stage.categoryId = selection->getSelectCategoryId();
    stage.areaNo = selection->getSelectAreaNo();
    stage.stageNo = selection->getSelectStageNo();
    stage.questNo = selection->getSelectQuestNo();
    stage.questGradeId = selection->getSelectQuestGradeId();
    stage.categoryType = selection->getSelectCategoryType();
    stage.questLevel = selection->getSelectQuestLevel();

    QuestManager* quests = QuestManager::sharedInstance();
    QuestData* quest =
        quests->getQuest(stage.questCategoryId, stage.categoryId, stage.areaNo, stage.stageNo, stage.questNo);
    if (!quest) {
        error = "the selected quest is not in the master data";
        return false;
    }
    stage.waveMax = quests->getWaveMax(stage.questCategoryId, stage.categoryId, stage.areaNo, stage.stageNo,
                                       stage.questNo);
    // Checked before the loop because each wave is loaded and given a place in stage.waves; the
    // same count later bounds the stored wave in resumeInRange.
    if (stage.waveMax < 1 || stage.waveMax > MissionReturnManager::kMaxWave) {
        error = "the selected quest has no waves";
        return false;
    }
    stage.bgNo = quest->getBgName();
    stage.questEnemyCount = QuestEnemyManager::getQuestEnemyCount(stage.questCategoryId, stage.categoryId,
                                                                  stage.areaNo, stage.stageNo, stage.questNo,
                                                                  stage.questGradeId);
    for (int wave = 1; wave <= stage.waveMax; ++wave) {
        if (!loadWave(stage, wave, error)) return false;
    }

    if (engine::Array* sizes = QuestGradeEnemySizeManager::getQuestGradeEnemySizes(stage.questGradeId)) {
        for (engine::Ref* object : *sizes) {
            auto* row = dynamic_cast<QuestGradeEnemySize*>(object);
            if (!row) continue;
            EnemySizeRow size;
            size.probability = static_cast<int>(row->getProbability());
            EnemySize* record = EnemySizeManager::getEnemySize(static_cast<int>(row->getEnemySizeId()));
            // A row whose size record is missing stays in the list with its probability and a
            // scale of 0, so later code can meet that value.
            size.scale = record ? record->getScale() : 0.0f;
            stage.enemySizes.push_back(size);
        }
        sizes->release();
    }

    // A null result is tolerated and leaves questElements empty.
    if (engine::Array* rows = SQLiteManager::sharedInstance()->selectRows(
            "select * from questcategory_elements where questcategory_id = ?", {stage.questCategoryId})) {
        for (engine::Ref* object : *rows) {
            auto* row = dynamic_cast<engine::Dictionary*>(object);
            if (!row) continue;
            QuestElementRow element;
            element.elementId = MasterRow::readInt(row, "element_id");
            element.value = MasterRow::readFloat(row, "value");
            stage.questElements.push_back(element);
        }
        rows->release();
    }

    QuestEnemyGeneral* general = QuestEnemyGeneralManager::getQuestEnemyGeneral(
        stage.questCategoryId, stage.categoryId, stage.areaNo, stage.stageNo, stage.questNo, stage.questGradeId);
    // A base with no life points is treated like a missing one, so past this check the base has at
    // least 1.
    if (!general || general->getEnemyGeneralLifePoint() == 0) {
        error = "the selected quest has no enemy base";
        return false;
    }
    stage.enemyBaseId = static_cast<int>(general->getGeneralNo());
    // Capped before the cast so that very large life points do not become negative.
    stage.enemyBaseHp = static_cast<int>(std::min<unsigned>(general->getEnemyGeneralLifePoint(), 0x7FFFFFFF));
    // Positions are held between 0.1 and 10: 12.5 becomes 10, and 0 becomes 0.1.
    stage.enemyBaseDistance = std::clamp(general->getEnemyGeneralPosition(), 0.1f, 10.0f);

    PlayerModel* player = Player::sharedInstance();
    stage.playerSp = std::clamp(player->getSp(), 0, MissionReturnManager::kMaxVq);
    // The player's base starts with at least 1 life point even if the stored value is 0 or
    // negative.
    stage.playerBaseHp = std::max(1, player->getGeneralLifePoint());

    // The party of the resume store (an index outside 0..6 reads as 0).
    MissionReturnManager* store = MissionReturnManager::sharedManager();
    int deckNo = store->currentDeckNo;
    if (deckNo < 0 || deckNo >= MissionReturnManager::kDeckCount) deckNo = 0;
    Deck* deck = DeckManager::sharedInstance()->getDeck(deckNo);
    if (!deck) {
        error = "no party";
        return false;
    }
    bool any = false;
    for (int s = 0; s < 5; ++s) {
        std::string id = deck->getDeckUnit(s);
        // An empty deck place is skipped without closing the gap: units in places 0 and 3 stay at
        // 0 and 3. The resume values are stored by the same place numbers, so moving units
        // together would give them another unit's level and form.
        if (id.empty()) continue;
        // Unlike an empty place, a unit that cannot be loaded ends the whole load with the error
        // loadMember has set.
        if (!loadMember(id, stage.party[static_cast<std::size_t>(s)], error)) return false;
        any = true;
    }
    if (!any) {
        error = "the party has no unit";
        return false;
    }
    // Skills: each member's command skill, the team skills and the tutorial's
    // team skill; weapon templates of the fitted weapons (a weapon whose
    // template is missing has no skill).
    for (PartyMember& member : stage.party) {
        if (!member.present) continue;
        int skillId = member.card.commandSkillId;
        // Members with the same command skill share one entry. A skill that fails to load is left
        // out without an error.
        if (skillId != 0 && !stage.skills.count(skillId)) {
            SkillRecord skill;
            if (loadSkill(skillId, skill)) stage.skills[skillId] = skill;
        }
        for (const FittedWeapon& weapon : member.weapons) {
            if (stage.weaponSkills.count(weapon.weaponId)) continue;
            WeaponSkillRecord record;
            if (loadWeaponSkill(weapon.weaponId, record)) stage.weaponSkills[weapon.weaponId] = record;
        }
    }
    // Runs after the members' skills so that it can skip those already present; the tutorial skill
    // follows for the same reason.
    loadTeamSkills(stage);
    if (!stage.skills.count(kTutorialTeamSkillId)) {
        SkillRecord skill;
        if (loadSkill(kTutorialTeamSkillId, skill)) stage.skills[kTutorialTeamSkillId] = skill;
    }

    engine::log("urrentWave = %d", store->currentWave);
    if (store->currentWave >= 2) {
        // A stored state that fails the check does not fail the load: stage.resume stays as the
        // reset left it and the battle starts from the first wave.
        if (resumeInRange(*store, stage.waveMax)) {
            ResumeState& r = stage.resume;
            r.present = true;
            r.wave = store->currentWave;
            r.vq = store->vq;
            r.vqLevel = store->vqgetuplv;
            r.playerBaseHp = store->pbaseHp;
            r.enemyBaseHp = store->ebaseHp;
            r.rescue = store->rescue;
            // The comparison is false for a value that is not a number as well as for negative
            // ones, so both become 0.
            r.time = store->time >= 0.0f ? store->time : 0.0f;
            // The order is shared with writeResume, which puts rewards 0 to 3 back into these same
            // fields; change both together.
            r.rewards = {store->skillStone, store->zeltGold, store->parts, store->tool};
            // Map keys become indexes here, which is why resumeInRange limits them to 0 to 4.
            // Places without an entry in a map keep the defaults of ResumeState.
            for (const auto& e : store->getSortieMap()) r.onField[static_cast<std::size_t>(e.first)] = e.second;
            for (const auto& e : store->getLevelMap()) r.level[static_cast<std::size_t>(e.first)] = e.second;
            for (const auto& e : store->getFormMap()) r.form[static_cast<std::size_t>(e.first)] = e.second;
        } else {
            engine::log("BattleStageLoader: stored wave state out of range; starting from wave 1");
        }
    }
    // Comes last, so it receives a stage whose waves, party, skills and resume state are already
    // filled in.
    loadField(stage);
    return true;
}

// Counterpart of the resume block in load(), writing the state into the shared store and saving
// it. The item pools, picked-up items and cube and tornado values go out here as well, but that
// block does not read them back. A state written with wave 1 is not resumed, because load() looks
// only at wave 2 and above.
void BattleStageLoader::writeResume(const ResumeState& state) {
    MissionReturnManager* store = MissionReturnManager::sharedManager();
    store->currentWave = state.wave;
    store->skillStone = state.rewards[0];
    store->zeltGold = state.rewards[1];
    store->parts = state.rewards[2];
    store->tool = state.rewards[3];
    store->vq = state.vq;
    store->vqgetuplv = state.vqLevel;
    store->rescue = state.rescue;
    store->pbaseHp = state.playerBaseHp;
    store->ebaseHp = state.enemyBaseHp;
    store->time = state.time;
    // All five places are written, whether or not a unit stands there. Their values have to
    // satisfy resumeInRange at the next load, which wants levels from 1 to 30 and a form of 0 or
    // 1; one place outside that discards the whole state.
    for (int s = 0; s < 5; ++s) {
        std::size_t i = static_cast<std::size_t>(s);
        store->setUnitData(s, state.onField[i], state.level[i], state.form[i]);
    }
    store->setdropItems(state.dropPool);
    store->setanotherGetItems(state.cardPool);
    store->setanotherGetItems_Passiveskill(state.weaponPool);
    store->setanotherGetItems_Rune(state.chipPool);
    // The things picked up so far, as they are at this wave's start.
    store->replaceGotItems(state.gotItems);
    store->vyriumCubeNum = state.cubeCount;
    store->vyriumCubeFlg = state.cubeUsable;
    store->tornadoNum = state.tornadoCount;
    store->tornadoFlg = state.tornadoUsable;
    // Must stay last so that the save includes every field set above.
    store->saveMissionReturnData();
}

}  // namespace battle
