// Master-data manager (loaded at start-up from the master database).
#pragma once

class ItemTemplateManager {
public:
    static ItemTemplateManager* sharedInstance();
    virtual ~ItemTemplateManager();
    virtual bool initWithDB();

protected:
    ItemTemplateManager();
};
