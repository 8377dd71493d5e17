// Master-data manager (loaded at start-up from the master database).
#pragma once

class UnitTemplateManager {
public:
    static UnitTemplateManager* sharedInstance();
    virtual ~UnitTemplateManager();
    virtual bool initWithDB();

protected:
    UnitTemplateManager();
};
