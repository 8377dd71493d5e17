/*
 * Makes the record of one enemy entry of a quest from its master row: where it belongs, when it
 * appears, and its card, level, count and equipment.
 */
#include "Data/QuestEnemy.h"

#include "Data/MasterRow.h"

QuestEnemy* QuestEnemy::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestEnemy();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestEnemy::QuestEnemy() = default;
QuestEnemy::~QuestEnemy() = default;

bool QuestEnemy::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    // The keys naming the quest are read by the shared base, as in QuestData; the grade and wave
    // below narrow the entry further.
    readQuestKeys(row);
    m_questGradeId = MasterRow::readUnsigned(row, "questgrade_id");
    m_waveNo = MasterRow::readUnsigned(row, "wave");
    m_sortieTime = MasterRow::readFloat(row, "sortie_time");
    m_enemyId = MasterRow::readUnsigned(row, "enemy_id");
    m_cardId = MasterRow::readUnsigned(row, "card_id");
    m_transformType = MasterRow::readInt(row, "transformation_no");
    m_level = MasterRow::readUnsigned(row, "level");
    m_enemyCount = MasterRow::readUnsigned(row, "enemy_count");
    m_attackElements = MasterRow::readInt(row, "element_id");
    m_weaponId = MasterRow::readUnsigned(row, "cardweapon_id");
    // Read as signed, unlike the weapon id above, so a negative value in the column stays
    // negative.
    m_protectorId = MasterRow::readInt(row, "cardprotector_id");
    return true;
}
