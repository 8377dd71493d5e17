#include "Data/UnitTransformationManager.h"

UnitTransformationManager* UnitTransformationManager::sharedInstance() {
    static UnitTransformationManager* instance = new UnitTransformationManager();
    return instance;
}

UnitTransformationManager::UnitTransformationManager() = default;
UnitTransformationManager::~UnitTransformationManager() = default;

bool UnitTransformationManager::initWithDB() { return true; }
