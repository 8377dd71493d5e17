// Cache of the forms of every card ("cardtransformations"), by card id and
// form (1 vehicle, 2 robot).
#pragma once

#include <map>
#include <set>
#include <utility>

#include "Data/UnitTransformations.h"

class UnitTransformationManager {
public:
    static UnitTransformationManager* sharedInstance();
    virtual ~UnitTransformationManager();

    // Reloads every form; a later row with the same card and form replaces the
    // earlier record. False when the query fails.
    virtual bool initWithDB();
    // Installs freshly read records for the card's forms, replacing (and
    // releasing) the cached ones; false when the query fails.
    bool initWithCardID(int cardId);
    // True when initWithCardID has read the card from the master database as
    // it is now, since the cache was last filled or emptied: forms still
    // missing then are none of the master data.
    bool wasRead(int cardId);
    // Null when the card's form is not cached.
    UnitTransformations* getTransformationInfo(int cardId, int transformType) const;
    // Releases every record and empties the cache.
    void removeTransformationList();

    const std::map<std::pair<int, int>, UnitTransformations*>& records() const { return m_records; }

protected:
    UnitTransformationManager();
    void install(UnitTransformations* record);
    std::map<std::pair<int, int>, UnitTransformations*> m_records;
    // The cards initWithCardID read, and the database generation they were read from.
    std::set<int> m_readCards;
    unsigned m_readGeneration = 0;
    void forgetReadsOfAnotherDatabase();
};
