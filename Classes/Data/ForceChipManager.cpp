/*
 * Holds the player's chips in one map that is refilled as a whole and then read by server id, also
 * for the fitting checks of ForceChipFittingKind.
 */
#include "Data/ForceChipManager.h"

ForceChipManager* ForceChipManager::sharedInstance() {
    static ForceChipManager* instance = new ForceChipManager();
    return instance;
}

void ForceChipManager::removeForceChipList() { m_chips.clear(); }

bool ForceChipManager::initWithJsonValue(const picojson::value& rows) {
    RecordRows::fillById(m_chips, rows);
    return true;
}

bool ForceChipManager::initWithJsonValue(const picojson::value& rows, RecordRows::RecordsById<ForceChip>* read) {
    // Without a reader the rows come from the parsed tree.
    if (!read) return initWithJsonValue(rows);
    read->fill(m_chips, rows);
    return true;
}

bool ForceChipManager::initWithArray(const engine::Array*) { return true; }

ForceChip* ForceChipManager::getForceChip(const std::string& chipId) const { return m_chips.find(chipId); }
