#include "Data/ItemTemplateManager.h"

ItemTemplateManager* ItemTemplateManager::sharedInstance() {
    static ItemTemplateManager* instance = new ItemTemplateManager();
    return instance;
}

ItemTemplateManager::ItemTemplateManager() = default;
ItemTemplateManager::~ItemTemplateManager() = default;

bool ItemTemplateManager::initWithDB() { return true; }
