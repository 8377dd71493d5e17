/*
 * Builds a stage record from one master row: the factory allocates it, the initialiser copies the
 * columns, and the caller receives it autoreleased. An empty row still counts as success and
 * yields a record full of defaults, so a null result is no test for a missing stage.
 */
#include "Data/QuestStage.h"

#include "Data/MasterRow.h"

QuestStage* QuestStage::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new QuestStage();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

QuestStage::QuestStage() = default;
QuestStage::~QuestStage() = default;

bool QuestStage::initWithDictionary(const engine::Dictionary* row) {
    if (MasterRow::isEmpty(row)) return true;
    m_questCategoryId = MasterRow::readUnsigned(row, "questcategory_id");
    m_categoryType = MasterRow::readText(row, "category_type");
    m_categoryId = MasterRow::readUnsigned(row, "category_id");
    m_areaNo = MasterRow::readUnsigned(row, "area_no");
    m_stageNo = MasterRow::readUnsigned(row, "stage_no");
    m_elementId = MasterRow::readUnsigned(row, "element_id");
    m_name = MasterRow::readText(row, "name");
    m_questTotal = MasterRow::readUnsigned(row, "quest_total");
    return true;
}
