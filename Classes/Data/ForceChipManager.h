// The player's force chips by chip server id (byte-wise order).
#pragma once

#include <map>
#include <string>

#include <picojson.h>

#include "Data/ForceChip.h"
#include "Data/RecordList.h"

class ForceChipManager {
public:
    static ForceChipManager* sharedInstance();
    virtual ~ForceChipManager() = default;

    // Replaces the store with the rows of the "playerrunes" array, each under
    // its "id" text (first wins); a value that is not an array leaves the
    // store empty. True.
    bool initWithJsonValue(const picojson::value& rows);
    // The same for a list whose records were made while the answer's text
    // was read (its records when the text held the list, else the tree's).
    bool initWithJsonValue(const picojson::value& rows, RecordRows::RecordsById<ForceChip>* read);
    // Does nothing; true.
    bool initWithArray(const engine::Array* rows);
    // The chip, or null.
    ForceChip* getForceChip(const std::string& chipId) const;
    // A copy of the map (the store keeps its references).
    std::map<std::string, ForceChip*> getForceChipList() const { return m_chips.map(); }
    int getCount() const { return static_cast<int>(m_chips.size()); }
    void removeForceChipList();

protected:
    ForceChipManager() = default;
    RecordMap<ForceChip> m_chips;
};
