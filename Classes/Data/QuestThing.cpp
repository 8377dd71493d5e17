#include "Data/QuestThing.h"

#include "Data/MasterRow.h"

QuestThing* QuestThing::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestThing();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestThing::QuestThing() = default;
QuestThing::~QuestThing() = default;

bool QuestThing::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    m_questCategoryId = MasterRow::readUnsigned(row, "questcategory_id");
    m_categoryType = MasterRow::readText(row, "category_type");
    m_categoryId = MasterRow::readUnsigned(row, "category_id");
    m_areaNo = MasterRow::readUnsigned(row, "area_no");
    m_stageNo = MasterRow::readUnsigned(row, "stage_no");
    m_questNo = MasterRow::readUnsigned(row, "quest_no");
    m_thingType = MasterRow::readText(row, "thing_type");
    m_thingId = MasterRow::readUnsigned(row, "thing_id");
    m_quantityMin = MasterRow::readUnsigned(row, "quantity_min");
    m_quantityMax = MasterRow::readUnsigned(row, "quantity_max");
    m_dropRateMin = MasterRow::readUnsigned(row, "droprate_min");
    m_dropRateMax = MasterRow::readUnsigned(row, "droprate_max");
    return true;
}
