// Master-data manager (loaded at start-up from the master database).
#pragma once

class UnitSkillDataManager {
public:
    static UnitSkillDataManager* sharedInstance();
    virtual ~UnitSkillDataManager();
    virtual bool initWithDB();

protected:
    UnitSkillDataManager();
};
