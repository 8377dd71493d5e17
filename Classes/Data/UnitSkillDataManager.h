// Cache of the card-to-skill links ("cards_cardskills"), in table order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Data/UnitSkillData.h"
#include "engine/base/Values.h"

class UnitSkillDataManager : public engine::Ref {
public:
    static UnitSkillDataManager* sharedInstance();
    ~UnitSkillDataManager() override;

    // Reloads every row of "cards_cardskills", filed under its "id"; true also when the
    // query fails (the cache is then empty).
    virtual bool initWithDB();
    virtual engine::Dictionary* getUnitSkillDataDict() const { return m_dict; }
    virtual void setUnitSkillDataDict(engine::Dictionary* dict);

    // The record filed under the id; null when there is none.
    UnitSkillData* getRecord(int id) const;
    UnitSkillData* getUnitSkillData(int id) const { return getRecord(id); }
    // The card's first linked skill (in table order) whose type is "normal"
    // (command skill) or "team" (team skill); links to skills missing from the
    // skill cache are skipped; 0 when none matches.
    int getCommandSkill(int cardId);
    int getTeamSkill(int cardId);

protected:
    UnitSkillDataManager();
    int firstSkillOfType(int cardId, const std::string& skillType);
    void rebuildIndex();

    engine::Dictionary* m_dict = nullptr;
    // Card id -> its linked skill ids in table order; rebuilt whenever the
    // container changes.
    std::map<unsigned, std::vector<unsigned>> m_skillsByCard;
    const engine::Dictionary* m_indexedDict = nullptr;
    std::size_t m_indexedCount = 0;
};
