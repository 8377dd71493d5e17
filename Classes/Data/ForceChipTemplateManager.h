// Master-data manager (loaded at start-up from the master database).
#pragma once

class ForceChipTemplateManager {
public:
    static ForceChipTemplateManager* sharedInstance();
    virtual ~ForceChipTemplateManager();
    virtual bool initWithDB();

protected:
    ForceChipTemplateManager();
};
