// One row of the master table "cardskills": a command skill ("normal") or a
// team skill ("team").
#pragma once

#include <string>

#include "Data/MasterRow.h"
#include "engine/base/Values.h"

class CommandSkillTemplate : public engine::Ref {
public:
    // Autoreleased record of the row, or null when the initialiser fails.
    static CommandSkillTemplate* createWithDictionary(const engine::Dictionary* row);
    CommandSkillTemplate();
    ~CommandSkillTemplate() override;
    // An empty row leaves every field at its default. The element comes from
    // the fixed skill-element table of CommandSkillTemplateManager.
    virtual bool initWithDictionary(const engine::Dictionary* row);
    // The same from a dictionary or straight from a statement row.
    bool initWithRow(const MasterRow::Row& row);

    virtual int getId() const { return m_id; }
    virtual const std::string& getName() const { return m_name; }
    virtual const std::string& getSummary() const { return m_summary; }
    virtual int getLevelLimit() const { return m_levelLimit; }
    virtual int getCost() const { return m_cost; }
    virtual int getDamage() const { return m_damage; }
    virtual int getDamageLimit() const { return m_damageLimit; }
    virtual int getDelay() const { return m_delay; }
    virtual const std::string& getSkillType() const { return m_skillType; }
    virtual int getElementIds() const { return m_elementIds; }
    virtual int getElements() const { return m_elements; }

protected:
    int m_id = 0;
    std::string m_name;
    std::string m_summary;
    int m_levelLimit = 0;
    int m_cost = 0;
    int m_damage = 0;
    int m_damageLimit = 0;
    int m_delay = 0;
    std::string m_skillType;
    int m_elementIds = 0;
    int m_elements = 0;
};
