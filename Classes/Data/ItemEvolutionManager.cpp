/*
 * Queries the database anew on each call and keeps no record of its own.
 */
#include "Data/ItemEvolutionManager.h"

#include "Data/SQLiteManager.h"

ItemEvolution* ItemEvolutionManager::getItemEvolution(int id) {
    return ItemEvolution::createWithDictionary(
        SQLiteManager::sharedInstance()->selectSingleRow("select * from itemevolutions where id == ?", {id}));
}
