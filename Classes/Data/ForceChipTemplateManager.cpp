#include "Data/ForceChipTemplateManager.h"

ForceChipTemplateManager* ForceChipTemplateManager::sharedInstance() {
    static ForceChipTemplateManager* instance = new ForceChipTemplateManager();
    return instance;
}

ForceChipTemplateManager::ForceChipTemplateManager() = default;
ForceChipTemplateManager::~ForceChipTemplateManager() = default;

bool ForceChipTemplateManager::initWithDB() { return true; }
