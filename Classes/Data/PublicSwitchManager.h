// The server's feature switches by feature category.
#pragma once

#include <map>

#include <picojson.h>

#include "Data/PublicSwitch.h"
#include "Data/RecordList.h"

class PublicSwitchManager {
public:
    enum CategoryId {
        kCategoryInvite = 7,      // the invite entry
        kCategorySerialCode = 8,  // the serial-code campaign entry
    };

    static PublicSwitchManager* sharedInstance();
    virtual ~PublicSwitchManager() = default;

    // False and no change when the value is not an array; else replaces the
    // switches with one per object row under its category (an existing
    // category keeps its switch). True.
    bool initWithJson(const picojson::value& rows);
    // The switch of exactly that category, or null.
    PublicSwitch* getPublicSwitch(int categoryId) const;
    // False without a switch or when its Android version is the running
    // app's version; else true exactly for a "public" switch.
    bool isPublic(int categoryId) const;
    void removePublicSwitchList();

protected:
    PublicSwitchManager() = default;
    RecordMap<PublicSwitch, int> m_switches;
};
