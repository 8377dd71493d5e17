#include "Data/SkillLevelupDataManager.h"

SkillLevelupDataManager* SkillLevelupDataManager::sharedInstance() {
    static SkillLevelupDataManager* instance = new SkillLevelupDataManager();
    return instance;
}

SkillLevelupDataManager::SkillLevelupDataManager() = default;
SkillLevelupDataManager::~SkillLevelupDataManager() = default;

bool SkillLevelupDataManager::initWithDB() { return true; }
