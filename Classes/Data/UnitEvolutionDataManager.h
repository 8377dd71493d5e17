// Master-data manager (loaded at start-up from the master database).
#pragma once

class UnitEvolutionDataManager {
public:
    static UnitEvolutionDataManager* sharedInstance();
    virtual ~UnitEvolutionDataManager();
    virtual bool initWithDB();

protected:
    UnitEvolutionDataManager();
};
