// Cache of the card-to-skill links ("cards_cardskills"), in table order.
#pragma once

#include <string>
#include <utility>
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

    // While one is alive, the card-to-skill questions use an index built once
    // from the container (the template load asks for every card's skills and
    // nothing changes the links meanwhile). Outside, each question reads the
    // container as it is, so a link replaced in place is seen at once.
    class IndexScope {
    public:
        IndexScope();
        ~IndexScope();
        IndexScope(const IndexScope&) = delete;
        IndexScope& operator=(const IndexScope&) = delete;
    };

protected:
    UnitSkillDataManager();
    int firstSkillOfType(int cardId, const std::string& skillType);
    void rebuildIndex();

    engine::Dictionary* m_dict = nullptr;
    // (card id, skill id) of every link, by card and then in container order;
    // used only inside an IndexScope.
    std::vector<std::pair<unsigned, unsigned>> m_linksByCard;
    int m_indexScopes = 0;
    bool m_indexBuilt = false;
};
