// Cache of every unit card ("cards" with their "cardattackelements"), by card
// id, and the player's owned-card list.
#pragma once

#include <map>

#include <picojson.h>

#include "Data/UnitTemplate.h"

class UnitTemplateManager {
public:
    static UnitTemplateManager* sharedInstance();
    virtual ~UnitTemplateManager();

    // Reloads every card with its attack-element rows (for a repeated id the
    // first row stays); false when the cards query fails. Needs the skill links
    // and the skills loaded first.
    virtual bool initWithDB();
    // Loads one card when it is not cached yet; a cached card is left as it is.
    // Always true.
    bool initWithCardID(int cardId);
    // Null for a card not in the cache.
    UnitTemplate* getUnitTemplate(int cardId) const;
    // Releases every record and empties the cache.
    void removeTemplateList();

    // The login's "playercardcollections" as it arrived.
    virtual picojson::value getHaveListjson() const { return m_haveListJson; }
    virtual void setHaveListjson(const picojson::value& json) { m_haveListJson = json; }
    // Marks every card named by an element's "card_id" as owned at some time;
    // unknown cards and malformed elements are skipped; marks are never cleared.
    void setHaveList(const picojson::value& json);

    const std::map<int, UnitTemplate*>& records() const { return m_records; }

protected:
    UnitTemplateManager();
    std::map<int, UnitTemplate*> m_records;
    picojson::value m_haveListJson;
};
