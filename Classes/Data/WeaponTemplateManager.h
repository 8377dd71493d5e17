// Master-data manager (loaded at start-up from the master database).
#pragma once

class WeaponTemplateManager {
public:
    static WeaponTemplateManager* sharedInstance();
    virtual ~WeaponTemplateManager();
    virtual bool initWithDB();

protected:
    WeaponTemplateManager();
};
