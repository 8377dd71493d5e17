/*
 * Builds an autoreleased QuestGradeEnemySize from one table row, reading the grade itself because
 * this record does not derive from QuestKeyedRecord.
 */
#include "Data/QuestGradeEnemySize.h"

#include "Data/MasterRow.h"

QuestGradeEnemySize* QuestGradeEnemySize::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestGradeEnemySize();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    // Drops the reference that new gave, as the object was not handed to the autorelease pool.
    record->release();
    return nullptr;
}

QuestGradeEnemySize::QuestGradeEnemySize() = default;
QuestGradeEnemySize::~QuestGradeEnemySize() = default;

bool QuestGradeEnemySize::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    m_questGradeId = MasterRow::readUnsigned(row, "questgrade_id");
    m_enemySizeId = MasterRow::readUnsigned(row, "enemysize_id");
    m_probability = MasterRow::readUnsigned(row, "probability");
    return true;
}
