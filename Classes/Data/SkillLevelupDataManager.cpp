/*
 * Loads the skill level table into a dictionary keyed by id and answers stone costs from it.
 * initWithDB has to run before the lookups; until then getRecord finds nothing and costs come out
 * as 0.
 */
#include "Data/SkillLevelupDataManager.h"

#include "Data/SQLiteManager.h"
#include "engine/base/Log.h"

SkillLevelupDataManager* SkillLevelupDataManager::sharedInstance() {
    static SkillLevelupDataManager* instance = new SkillLevelupDataManager();
    return instance;
}

SkillLevelupDataManager::SkillLevelupDataManager() = default;

SkillLevelupDataManager::~SkillLevelupDataManager() {
    if (m_dict) m_dict->release();
}

void SkillLevelupDataManager::setSkillLevelupDataDict(engine::Dictionary* dict) {
    // Retaining before releasing keeps the dictionary alive when the same one is set again.
    if (dict) dict->retain();
    if (m_dict) m_dict->release();
    m_dict = dict;
}

bool SkillLevelupDataManager::initWithDB() {
    if (m_dict) {
        m_dict->removeAllObjects();
    } else {
        setSkillLevelupDataDict(engine::Dictionary::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cardskilllevels", [this](const MasterRow::Row& row) {
        SkillLevelupData* record = MasterRow::create<SkillLevelupData>(row);
        if (record) m_dict->setObject(record, static_cast<intptr_t>(MasterRow::readInt(row, "id")));
    });
    // A failing query may already have filed some rows, so they are dropped rather than left as a
    // partial table.
    if (!ok) m_dict->removeAllObjects();
    return true;
}

SkillLevelupData* SkillLevelupDataManager::getRecord(int id) const {
    return m_dict ? engine::as<SkillLevelupData>(m_dict->objectForKey(static_cast<intptr_t>(id))) : nullptr;
}

int SkillLevelupDataManager::getNeedStoneForLevelup(int fromLevel, int toLevel) const {
    SkillLevelupData* from = getRecord(fromLevel);
    SkillLevelupData* to = getRecord(toLevel);
    if (!from || !to) {
        engine::log("SkillLevelupDataManager: no skill level row for %d or %d", fromLevel, toLevel);
        return 0;
    }
    // The sums are made signed first, so going down is negative: sums 300 and 100 give -200.
    return static_cast<int>(to->getStoneSum()) - static_cast<int>(from->getStoneSum());
}
