#include "Data/QuestData.h"

#include "Data/MasterRow.h"

QuestData* QuestData::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestData();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestData::QuestData() = default;
QuestData::~QuestData() = default;

bool QuestData::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    m_questCategoryId = MasterRow::readUnsigned(row, "questcategory_id");
    m_categoryType = MasterRow::readText(row, "category_type");
    m_categoryId = MasterRow::readUnsigned(row, "category_id");
    m_areaNo = MasterRow::readUnsigned(row, "area_no");
    m_stageNo = MasterRow::readUnsigned(row, "stage_no");
    m_questNo = MasterRow::readUnsigned(row, "quest_no");
    m_questLevel = MasterRow::readUnsigned(row, "quest_level");
    m_name = MasterRow::readText(row, "name");
    m_bgName = MasterRow::readInt(row, "background_name");
    m_wave = MasterRow::readInt(row, "wave");
    m_cost = MasterRow::readInt(row, "cost");
    return true;
}
