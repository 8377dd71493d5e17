// Master-data manager (loaded at start-up from the master database).
#pragma once

class UnitLevelupDataManager {
public:
    static UnitLevelupDataManager* sharedInstance();
    virtual ~UnitLevelupDataManager();
    virtual bool initWithDB();

protected:
    UnitLevelupDataManager();
};
