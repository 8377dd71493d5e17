// Cache of the unit gold table ("cardlevels"); unit levels are its ids.
#pragma once

#include "Data/UnitLevelupData.h"
#include "engine/base/Values.h"

class UnitLevelupDataManager : public engine::Ref {
public:
    static UnitLevelupDataManager* sharedInstance();
    ~UnitLevelupDataManager() override;

    // Reloads every row of "cardlevels", filed under its "id"; true also when the
    // query fails (the cache is then empty).
    virtual bool initWithDB();
    virtual engine::Dictionary* getUnitLevelupDataDict() const { return m_dict; }
    virtual void setUnitLevelupDataDict(engine::Dictionary* dict);

    // The record filed under the id; null when there is none.
    UnitLevelupData* getRecord(int id) const;
    // Gold sum of toLevel minus gold sum of fromLevel; 0 when either level has
    // no row.
    int getNeedGoldForLevelup(int fromLevel, int toLevel) const;
    int getNeedGoldTotal(int level) const { return getNeedGoldForLevelup(1, level); }

protected:
    UnitLevelupDataManager();
    engine::Dictionary* m_dict = nullptr;
};
