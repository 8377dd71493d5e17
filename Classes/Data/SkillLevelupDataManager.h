// Cache of the skill-stone table ("cardskilllevels"); skill levels are its ids.
#pragma once

#include "Data/SkillLevelupData.h"
#include "engine/base/Values.h"

class SkillLevelupDataManager : public engine::Ref {
public:
    static SkillLevelupDataManager* sharedInstance();
    ~SkillLevelupDataManager() override;

    // Reloads every row of "cardskilllevels", filed under its "id"; true also when the
    // query fails (the cache is then empty).
    virtual bool initWithDB();
    virtual engine::Dictionary* getSkillLevelupDataDict() const { return m_dict; }
    virtual void setSkillLevelupDataDict(engine::Dictionary* dict);

    // The record filed under the id; null when there is none.
    SkillLevelupData* getRecord(int id) const;
    // Stone sum of toLevel minus stone sum of fromLevel; 0 when either level
    // has no row.
    int getNeedStoneForLevelup(int fromLevel, int toLevel) const;
    int getNeedStoneTotal(int level) const { return getNeedStoneForLevelup(1, level); }

protected:
    SkillLevelupDataManager();
    engine::Dictionary* m_dict = nullptr;
};
