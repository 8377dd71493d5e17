#include "Data/UnitSkillDataManager.h"

UnitSkillDataManager* UnitSkillDataManager::sharedInstance() {
    static UnitSkillDataManager* instance = new UnitSkillDataManager();
    return instance;
}

UnitSkillDataManager::UnitSkillDataManager() = default;
UnitSkillDataManager::~UnitSkillDataManager() = default;

bool UnitSkillDataManager::initWithDB() { return true; }
