// Master-data manager (loaded at start-up from the master database).
#pragma once

class UnitRarityManager {
public:
    static UnitRarityManager* sharedInstance();
    virtual ~UnitRarityManager();
    virtual bool initWithDB();

protected:
    UnitRarityManager();
};
