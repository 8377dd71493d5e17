#include "Data/UnitRarityManager.h"

UnitRarityManager* UnitRarityManager::sharedInstance() {
    static UnitRarityManager* instance = new UnitRarityManager();
    return instance;
}

UnitRarityManager::UnitRarityManager() = default;
UnitRarityManager::~UnitRarityManager() = default;

bool UnitRarityManager::initWithDB() { return true; }
