/*
 * Builds a chip's master record by one of two routes, a dictionary or a statement row, with the
 * same field reading for both. The create method gives the record to the autorelease pool.
 */
#include "Data/ForceChipTemplate.h"

#include "Data/MasterRow.h"

ForceChipTemplate* ForceChipTemplate::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new ForceChipTemplate();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

ForceChipTemplate::ForceChipTemplate() = default;
ForceChipTemplate::~ForceChipTemplate() = default;

// The dictionary converts to a MasterRow::Row, so a new column has to be added only in
// initWithRow.
bool ForceChipTemplate::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool ForceChipTemplate::initWithRow(const MasterRow::Row& row) {
    // Success as well, so an empty row gives a record of defaults.
    if (MasterRow::isEmpty(row)) return true;
    m_forceChipName = MasterRow::readText(row, "name");
    m_elementId = MasterRow::readUnsigned(row, "element_id");
    m_parameter_type = MasterRow::readText(row, "parameter_type");
    m_runeEffectId = MasterRow::readUnsigned(row, "parameter_id");
    m_salePrice = MasterRow::readUnsigned(row, "sale_price");
    m_summary = MasterRow::readText(row, "summary");
    return true;
}
