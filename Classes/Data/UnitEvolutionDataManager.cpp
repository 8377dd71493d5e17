#include "Data/UnitEvolutionDataManager.h"

UnitEvolutionDataManager* UnitEvolutionDataManager::sharedInstance() {
    static UnitEvolutionDataManager* instance = new UnitEvolutionDataManager();
    return instance;
}

UnitEvolutionDataManager::UnitEvolutionDataManager() = default;
UnitEvolutionDataManager::~UnitEvolutionDataManager() = default;

bool UnitEvolutionDataManager::initWithDB() { return true; }
