/*
 * Reads a card's settings from the database on first request and serves later requests from a map.
 * The static getUnitSetting goes through the shared instance to find, which first drops the cache
 * if the database generation has changed.
 */
#include "Data/UnitSettingsManager.h"

#include "Data/SQLiteManager.h"

UnitSettingsManager* UnitSettingsManager::sharedInstance() {
    static UnitSettingsManager* instance = new UnitSettingsManager();
    return instance;
}

UnitSettingsManager::UnitSettingsManager() = default;

UnitSettingsManager::~UnitSettingsManager() { clearCache(); }

void UnitSettingsManager::clearCache() {
    // Holders that did not retain a record keep it until the frame ends.
    for (auto& entry : m_settings) entry.second->autorelease();
    m_settings.clear();
}

UnitSetting* UnitSettingsManager::getUnitSetting(int cardId) { return sharedInstance()->find(cardId); }

UnitSetting* UnitSettingsManager::find(int cardId) {
    unsigned generation = SQLiteManager::sharedInstance()->generation();
    // Checked before the lookup, so a record of the earlier database is not returned.
    if (generation != m_generation) {
        clearCache();
        m_generation = generation;
    }
    auto it = m_settings.find(cardId);
    if (it != m_settings.end()) return it->second;
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from cardsettings where card_id == ?", {cardId});
    UnitSetting* setting = UnitSetting::createWithDictionary(row);
    if (!setting) return nullptr;
    // This reference belongs to the cache; clearCache gives it back through autorelease.
    setting->retain();
    m_settings.emplace(cardId, setting);
    return setting;
}
