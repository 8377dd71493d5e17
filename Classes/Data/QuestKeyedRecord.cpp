/*
 * Fills the key fields shared by the quest records; a derived initialiser calls readQuestKeys
 * after its own empty row check and then reads its remaining columns.
 */
#include "Data/QuestKeyedRecord.h"

#include "Data/MasterRow.h"

void QuestKeyedRecord::readQuestKeys(const MasterRow::Row& row) {
    m_questCategoryId = MasterRow::readUnsigned(row, "questcategory_id");
    m_categoryType = MasterRow::readText(row, "category_type");
    m_categoryId = MasterRow::readUnsigned(row, "category_id");
    m_areaNo = MasterRow::readUnsigned(row, "area_no");
    m_stageNo = MasterRow::readUnsigned(row, "stage_no");
    m_questNo = MasterRow::readUnsigned(row, "quest_no");
}
