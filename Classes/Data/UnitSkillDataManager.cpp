#include "Data/UnitSkillDataManager.h"

#include "Data/CommandSkillTemplateManager.h"
#include "Data/SQLiteManager.h"

UnitSkillDataManager* UnitSkillDataManager::sharedInstance() {
    static UnitSkillDataManager* instance = new UnitSkillDataManager();
    return instance;
}

UnitSkillDataManager::UnitSkillDataManager() = default;

UnitSkillDataManager::~UnitSkillDataManager() {
    if (m_dict) m_dict->release();
}

void UnitSkillDataManager::setUnitSkillDataDict(engine::Dictionary* dict) {
    if (dict) dict->retain();
    if (m_dict) m_dict->release();
    m_dict = dict;
    rebuildIndex();
}

bool UnitSkillDataManager::initWithDB() {
    if (m_dict) {
        m_dict->removeAllObjects();
    } else {
        setUnitSkillDataDict(engine::Dictionary::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cards_cardskills", [this](const MasterRow::Row& row) {
        UnitSkillData* record = MasterRow::create<UnitSkillData>(row);
        if (record) m_dict->setObject(record, static_cast<intptr_t>(MasterRow::readInt(row, "id")));
    });
    if (!ok) m_dict->removeAllObjects();
    rebuildIndex();
    return true;
}

UnitSkillData* UnitSkillDataManager::getRecord(int id) const {
    return m_dict ? engine::as<UnitSkillData>(m_dict->objectForKey(static_cast<intptr_t>(id))) : nullptr;
}

void UnitSkillDataManager::rebuildIndex() {
    m_skillsByCard.clear();
    m_indexedDict = m_dict;
    m_indexedCount = m_dict ? m_dict->count() : 0;
    if (!m_dict) return;
    for (const auto& entry : m_dict->entries()) {
        auto* link = engine::as<UnitSkillData>(entry.object);
        if (link) m_skillsByCard[link->getCardId()].push_back(link->getCardSkillId());
    }
}

int UnitSkillDataManager::firstSkillOfType(int cardId, const std::string& skillType) {
    if (m_indexedDict != m_dict || (m_dict && m_dict->count() != m_indexedCount)) rebuildIndex();
    auto it = m_skillsByCard.find(static_cast<unsigned>(cardId));
    if (it == m_skillsByCard.end()) return 0;
    CommandSkillTemplateManager* skills = CommandSkillTemplateManager::sharedInstance();
    for (unsigned skillId : it->second) {
        CommandSkillTemplate* skill = skills->getCommandSkillTemplate(static_cast<int>(skillId));
        if (skill && skill->getSkillType() == skillType) return static_cast<int>(skillId);
    }
    return 0;
}

int UnitSkillDataManager::getCommandSkill(int cardId) { return firstSkillOfType(cardId, "normal"); }

int UnitSkillDataManager::getTeamSkill(int cardId) { return firstSkillOfType(cardId, "team"); }
