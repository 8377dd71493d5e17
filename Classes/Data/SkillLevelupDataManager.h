// Master-data manager (loaded at start-up from the master database).
#pragma once

class SkillLevelupDataManager {
public:
    static SkillLevelupDataManager* sharedInstance();
    virtual ~SkillLevelupDataManager();
    virtual bool initWithDB();

protected:
    SkillLevelupDataManager();
};
