/*
 * Fills a quest record from a master row, which may be a dictionary or a statement row; both go
 * through initWithRow, so they read the same columns.
 */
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

bool QuestData::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool QuestData::initWithRow(const MasterRow::Row& row) {
    // Returning early leaves the fields as they were. The cleared marks are not read from the row
    // at all and come from their setters.
    if (MasterRow::isEmpty(row)) return true;
    readQuestKeys(row);
    m_questLevel = MasterRow::readUnsigned(row, "quest_level");
    m_name = MasterRow::readText(row, "name");
    m_bgName = MasterRow::readInt(row, "background_name");
    m_wave = MasterRow::readInt(row, "wave");
    m_cost = MasterRow::readInt(row, "cost");
    return true;
}
