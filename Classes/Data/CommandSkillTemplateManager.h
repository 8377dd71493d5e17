// Master-data manager (loaded at start-up from the master database).
#pragma once

class CommandSkillTemplateManager {
public:
    static CommandSkillTemplateManager* sharedInstance();
    virtual ~CommandSkillTemplateManager();
    virtual bool initWithDB();

protected:
    CommandSkillTemplateManager();
};
