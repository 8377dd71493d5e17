/*
 * Builds an autoreleased QuestEnemyGeneral from one table row: createWithDictionary allocates the
 * object and initWithDictionary fills it, taking the quest key columns through the base class.
 */
#include "Data/QuestEnemyGeneral.h"

#include "Data/MasterRow.h"

QuestEnemyGeneral* QuestEnemyGeneral::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestEnemyGeneral();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestEnemyGeneral::QuestEnemyGeneral() = default;
QuestEnemyGeneral::~QuestEnemyGeneral() = default;

bool QuestEnemyGeneral::initWithDictionary(const engine::Dictionary* row) {
    // Success here makes createWithDictionary return a record of defaults instead of null, which
    // getQuestEnemyGeneral relies on.
    if (MasterRow::isEmpty(row)) return true;
    readQuestKeys(row);
    m_generalNo = MasterRow::readUnsigned(row, "enemygeneral_no");
    m_enemyGeneralLifePoint = MasterRow::readUnsigned(row, "enemygeneral_life_point");
    m_enemyGeneralPosition = MasterRow::readFloat(row, "enemygeneral_position");
    return true;
}
