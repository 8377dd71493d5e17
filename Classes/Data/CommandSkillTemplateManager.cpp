/*
 * Loads the skill table into a dictionary keyed by skill id and answers lookups from it. A
 * separate map from skill id to element is filled from constants, before the rows are read,
 * because each record asks for its element while it is being built.
 */
#include "Data/CommandSkillTemplateManager.h"

#include "Data/SQLiteManager.h"

namespace {
// First skill id of each group of five consecutive ids, elements 1 to 5.
const int kElementGroupStarts[] = {1001, 1013, 1018, 1023, 1028, 1035, 1040, 1045, 1050};
}  // namespace

// Created on first use and kept until the program ends.
CommandSkillTemplateManager* CommandSkillTemplateManager::sharedInstance() {
    static CommandSkillTemplateManager* instance = new CommandSkillTemplateManager();
    return instance;
}

CommandSkillTemplateManager::CommandSkillTemplateManager() = default;

CommandSkillTemplateManager::~CommandSkillTemplateManager() {
    if (m_commandSkillTemplateDict) m_commandSkillTemplateDict->release();
}

void CommandSkillTemplateManager::setCommandSkillTemplateDict(engine::Dictionary* dict) {
    // Retaining before releasing keeps the dictionary alive when the one already held is passed in
    // again.
    if (dict) dict->retain();
    if (m_commandSkillTemplateDict) m_commandSkillTemplateDict->release();
    m_commandSkillTemplateDict = dict;
}

void CommandSkillTemplateManager::fillElementTable() {
    m_skillElements.clear();
    for (int start : kElementGroupStarts) {
        // The group starting at 1013 gives 1013 element 1 and 1017 element 5; 1018 starts the next
        // group at 1. An id between groups, such as 1006, gets no entry.
        for (int element = 1; element <= 5; ++element) m_skillElements[start + element - 1] = element;
    }
}

bool CommandSkillTemplateManager::initWithDB() {
    fillElementTable();
    if (m_commandSkillTemplateDict) {
        // Emptied in place, so the dictionary object stays the same across reloads.
        m_commandSkillTemplateDict->removeAllObjects();
    } else {
        setCommandSkillTemplateDict(engine::Dictionary::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cardskills", [this](const MasterRow::Row& row) {
        CommandSkillTemplate* record = MasterRow::create<CommandSkillTemplate>(row);
        if (record) m_commandSkillTemplateDict->setObject(record, static_cast<intptr_t>(MasterRow::readInt(row, "id")));
    });
    // Rows read before the failure are dropped, so that no partial table remains.
    if (!ok) m_commandSkillTemplateDict->removeAllObjects();
    return true;
}

CommandSkillTemplate* CommandSkillTemplateManager::getCommandSkillTemplate(int skillId) const {
    if (!m_commandSkillTemplateDict) return nullptr;
    return engine::as<CommandSkillTemplate>(m_commandSkillTemplateDict->objectForKey(static_cast<intptr_t>(skillId)));
}

std::string CommandSkillTemplateManager::getName(int skillId) const {
    CommandSkillTemplate* skill = getCommandSkillTemplate(skillId);
    return skill ? skill->getName() : std::string();
}

int CommandSkillTemplateManager::convertSkillIdToElements(int skillId) {
    // Covers records that are built before initWithDB() has run.
    if (m_skillElements.empty()) fillElementTable();
    auto it = m_skillElements.find(skillId);
    return it == m_skillElements.end() ? 0 : it->second;
}
