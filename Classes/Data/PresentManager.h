// The player's present box by present id (byte-wise order).
#pragma once

#include <map>
#include <string>

#include <picojson.h>

#include "Data/Present.h"
#include "Data/RecordList.h"
#include "engine/base/Values.h"

class PresentManager {
public:
    static PresentManager* sharedInstance();
    virtual ~PresentManager() = default;

    // Adds the present under its "id" (an existing id keeps its present).
    void addPresentWithJson(const picojson::value& row);
    void addPresentsWithJson(const picojson::value& rows);
    // New autoreleased array of every present in id order.
    engine::Array* getPresentListAsCcarray() const;
    Present* getPresentInfo(const std::string& id) const;
    void removePresent(const std::string& id);
    // A copy of the map (the store keeps its references).
    std::map<std::string, Present*> getPresentList() const { return m_presents.map(); }
    void removePresentList();

protected:
    PresentManager() = default;
    RecordMap<Present> m_presents;
};
