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
    if (MasterRow::isEmpty(row)) return true;
    m_questCategoryId = MasterRow::readUnsigned(row, "questcategory_id");
    m_categoryType = MasterRow::readText(row, "category_type");
    m_categoryId = MasterRow::readUnsigned(row, "category_id");
    m_areaNo = MasterRow::readUnsigned(row, "area_no");
    m_stageNo = MasterRow::readUnsigned(row, "stage_no");
    m_questNo = MasterRow::readUnsigned(row, "quest_no");
    m_generalNo = MasterRow::readUnsigned(row, "enemygeneral_no");
    m_enemyGeneralLifePoint = MasterRow::readUnsigned(row, "enemygeneral_life_point");
    m_enemyGeneralPosition = MasterRow::readFloat(row, "enemygeneral_position");
    return true;
}
