#include "Data/UnitLevelupDataManager.h"

UnitLevelupDataManager* UnitLevelupDataManager::sharedInstance() {
    static UnitLevelupDataManager* instance = new UnitLevelupDataManager();
    return instance;
}

UnitLevelupDataManager::UnitLevelupDataManager() = default;
UnitLevelupDataManager::~UnitLevelupDataManager() = default;

bool UnitLevelupDataManager::initWithDB() { return true; }
