/*
 * Makes an area record from a row of the master table, with the factory owning the new object
 * until initialisation succeeds.
 */
#include "Data/QuestArea.h"

#include "Data/MasterRow.h"

QuestArea* QuestArea::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestArea();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestArea::QuestArea() = default;
QuestArea::~QuestArea() = default;

bool QuestArea::initWithDictionary(const engine::Dictionary* row) {
    // An empty row counts as success, so createWithDictionary then returns a record of zeros and
    // empty texts, not null.
    if (MasterRow::isEmpty(row)) return true;
    m_questCategoryId = MasterRow::readUnsigned(row, "questcategory_id");
    m_categoryType = MasterRow::readText(row, "category_type");
    m_categoryId = MasterRow::readUnsigned(row, "category_id");
    m_areaNo = MasterRow::readUnsigned(row, "area_no");
    m_name = MasterRow::readText(row, "name");
    m_stageTotal = MasterRow::readUnsigned(row, "stage_total");
    return true;
}
