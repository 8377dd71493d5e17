#include "Data/UnitTemplateManager.h"

UnitTemplateManager* UnitTemplateManager::sharedInstance() {
    static UnitTemplateManager* instance = new UnitTemplateManager();
    return instance;
}

UnitTemplateManager::UnitTemplateManager() = default;
UnitTemplateManager::~UnitTemplateManager() = default;

bool UnitTemplateManager::initWithDB() { return true; }
