// Per-card battle presentation settings ("cardsettings"), read on first
// request and kept.
#pragma once

#include <map>

#include "Data/UnitSetting.h"

class UnitSettingsManager {
public:
    static UnitSettingsManager* sharedInstance();
    virtual ~UnitSettingsManager();

    // The card's settings (defaults when it has no row). Cached with one
    // reference; the cache is emptied when the database file is replaced.
    static UnitSetting* getUnitSetting(int cardId);
    // Empties the cache.
    void clearCache();

protected:
    UnitSettingsManager();
    UnitSetting* find(int cardId);
    std::map<int, UnitSetting*> m_settings;
    unsigned m_generation = 0;
};
