// Master-data manager (loaded at start-up from the master database).
#pragma once

class UnitTransformationManager {
public:
    static UnitTransformationManager* sharedInstance();
    virtual ~UnitTransformationManager();
    virtual bool initWithDB();

protected:
    UnitTransformationManager();
};
