#include "Data/WeaponTemplateManager.h"

WeaponTemplateManager* WeaponTemplateManager::sharedInstance() {
    static WeaponTemplateManager* instance = new WeaponTemplateManager();
    return instance;
}

WeaponTemplateManager::WeaponTemplateManager() = default;
WeaponTemplateManager::~WeaponTemplateManager() = default;

bool WeaponTemplateManager::initWithDB() { return true; }
