/*
 * Builds one skill record from a master table row, read either from a dictionary or from a
 * statement row through the same initWithRow(). All fields come from the row except the element,
 * which is looked up by skill id in CommandSkillTemplateManager.
 */
#include "Data/CommandSkillTemplate.h"

#include "Data/CommandSkillTemplateManager.h"
#include "Data/MasterRow.h"

CommandSkillTemplate* CommandSkillTemplate::createWithDictionary(const engine::Dictionary* row) {
    auto* record = new CommandSkillTemplate();
    if (record->initWithDictionary(row)) {
        record->autorelease();
        return record;
    }
    record->release();
    return nullptr;
}

CommandSkillTemplate::CommandSkillTemplate() = default;
CommandSkillTemplate::~CommandSkillTemplate() = default;

// The dictionary pointer converts to a MasterRow::Row, so both sources share one reader.
bool CommandSkillTemplate::initWithDictionary(const engine::Dictionary* row) { return initWithRow(row); }

bool CommandSkillTemplate::initWithRow(const MasterRow::Row& row) {
    if (MasterRow::isEmpty(row)) return true;
    m_id = MasterRow::readInt(row, "id");
    m_name = MasterRow::readText(row, "name");
    m_summary = MasterRow::readText(row, "summary");
    m_levelLimit = MasterRow::readInt(row, "level_limit");
    m_cost = MasterRow::readInt(row, "cost");
    m_damage = MasterRow::readInt(row, "damage");
    m_damageLimit = MasterRow::readInt(row, "damage_limit");
    m_delay = MasterRow::readInt(row, "delay");
    m_skillType = MasterRow::readText(row, "skilltype");
    m_elementIds = MasterRow::readInt(row, "element_ids");
    // Needs m_id, so it follows the reads. The row's own "element_ids" is kept apart in
    // m_elementIds.
    m_elements = CommandSkillTemplateManager::sharedInstance()->convertSkillIdToElements(m_id);
    return true;
}
