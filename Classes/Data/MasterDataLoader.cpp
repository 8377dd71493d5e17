/*
 * Maps a step number to one manager's initWithDB, so the same load can run in one go or be spread
 * over several calls. The managers are reached through their shared instances, and the loader
 * keeps no state of its own; a caller that steps by itself has to count up from 0.
 */
#include "Data/MasterDataLoader.h"

#include "Data/CommandSkillTemplateManager.h"
#include "Data/ForceChipTemplateManager.h"
#include "Data/ItemTemplateManager.h"
#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "Data/SkillLevelupDataManager.h"
#include "Data/UnitEvolutionDataManager.h"
#include "Data/UnitLevelupDataManager.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitSkillDataManager.h"
#include "Data/UnitTemplateManager.h"
#include "Data/UnitTransformationManager.h"
#include "Data/WeaponTemplateManager.h"

// The case numbers are the load order. A new case also needs kStepCount raised, or loadAll does
// not reach it. A true result does not prove that rows were loaded: the item manager answers true
// after a failed query too.
bool MasterDataLoader::loadStep(int step) {
    switch (step) {
        case 0: return SkillLevelupDataManager::sharedInstance()->initWithDB();
        case 1: return UnitSkillDataManager::sharedInstance()->initWithDB();
        case 2: return CommandSkillTemplateManager::sharedInstance()->initWithDB();
        case 3: return UnitRarityManager::sharedInstance()->initWithDB();
        case 4: return UnitTemplateManager::sharedInstance()->initWithDB();
        case 5: return UnitTransformationManager::sharedInstance()->initWithDB();
        case 6: return UnitLevelupDataManager::sharedInstance()->initWithDB();
        case 7: return UnitEvolutionDataManager::sharedInstance()->initWithDB();
        case 8: return ForceChipTemplateManager::sharedInstance()->initWithDB();
        case 9: return WeaponTemplateManager::sharedInstance()->initWithDB();
        case 10: return ItemTemplateManager::sharedInstance()->initWithDB();
        case 11: return QuestManager::sharedInstance()->initWithDB();
        default: return true;
    }
}

bool MasterDataLoader::loadAll() {
    // One connection for every step (the schema is read once).
    SQLiteManager::Batch batch;
    bool ok = true;
    // loadStep stands left of the &&, so a failed step does not keep the later ones from running;
    // the failure is only remembered in ok.
    for (int step = 0; step < kStepCount; ++step) ok = loadStep(step) && ok;
    return ok;
}
