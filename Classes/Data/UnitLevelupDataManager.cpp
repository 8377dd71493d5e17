/*
 * Caches the level rows in a dictionary by row id and derives level-up prices from their running
 * gold sums. Levels are used directly as keys, so the "id" column has to number the levels. Before
 * initWithDB has run or a dictionary has been set, getRecord gives null and a price comes out as
 * 0.
 */
#include "Data/UnitLevelupDataManager.h"

#include "Data/SQLiteManager.h"
#include "engine/base/Log.h"

UnitLevelupDataManager* UnitLevelupDataManager::sharedInstance() {
    static UnitLevelupDataManager* instance = new UnitLevelupDataManager();
    return instance;
}

UnitLevelupDataManager::UnitLevelupDataManager() = default;

UnitLevelupDataManager::~UnitLevelupDataManager() {
    if (m_dict) m_dict->release();
}

// Retain comes before release so that setting the same dictionary again keeps it alive.
void UnitLevelupDataManager::setUnitLevelupDataDict(engine::Dictionary* dict) {
    if (dict) dict->retain();
    if (m_dict) m_dict->release();
    m_dict = dict;
}

bool UnitLevelupDataManager::initWithDB() {
    if (m_dict) {
        m_dict->removeAllObjects();
    } else {
        setUnitLevelupDataDict(engine::Dictionary::create());
    }
    bool ok = SQLiteManager::sharedInstance()->forEachRecordRow("select * from cardlevels", [this](const MasterRow::Row& row) {
        UnitLevelupData* record = MasterRow::create<UnitLevelupData>(row);
        if (record) m_dict->setObject(record, static_cast<intptr_t>(MasterRow::readInt(row, "id")));
    });
    if (!ok) m_dict->removeAllObjects();
    return true;
}

UnitLevelupData* UnitLevelupDataManager::getRecord(int id) const {
    return m_dict ? engine::as<UnitLevelupData>(m_dict->objectForKey(static_cast<intptr_t>(id))) : nullptr;
}

int UnitLevelupDataManager::getNeedGoldForLevelup(int fromLevel, int toLevel) const {
    UnitLevelupData* from = getRecord(fromLevel);
    UnitLevelupData* to = getRecord(toLevel);
    if (!from || !to) {
        engine::log("UnitLevelupDataManager: no unit level row for %d or %d", fromLevel, toLevel);
        return 0;
    }
    // Both sums are cast to int before subtracting, so a downward step gives a negative number:
    // with sums 100 at level 2 and 450 at level 5, going 2 to 5 gives 350 and 5 to 2 gives -350.
    return static_cast<int>(to->getGoldSum()) - static_cast<int>(from->getGoldSum());
}
