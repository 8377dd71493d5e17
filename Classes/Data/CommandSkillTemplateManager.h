// Cache of every command and team skill ("cardskills"), by skill id, with the
// fixed table of skill elements.
#pragma once

#include <map>
#include <string>

#include "Data/CommandSkillTemplate.h"
#include "engine/base/Values.h"

class CommandSkillTemplateManager : public engine::Ref {
public:
    static CommandSkillTemplateManager* sharedInstance();
    ~CommandSkillTemplateManager() override;

    // Fills the fixed element table, then reloads every skill; true also when
    // the query fails (the cache is then empty).
    virtual bool initWithDB();
    virtual engine::Dictionary* getCommandSkillTemplateDict() const { return m_commandSkillTemplateDict; }
    virtual void setCommandSkillTemplateDict(engine::Dictionary* dict);

    CommandSkillTemplate* getCommandSkillTemplate(int skillId) const;
    // The skill's name; "" for an id not in the cache.
    std::string getName(int skillId) const;
    // Element 1 to 5 of the fixed table; 0 for ids outside it.
    int convertSkillIdToElements(int skillId);

protected:
    CommandSkillTemplateManager();
    void fillElementTable();

    engine::Dictionary* m_commandSkillTemplateDict = nullptr;
    std::map<int, int> m_skillElements;
};
