// The game's own master data for a benchmark: the schema and the seed rows
// built into a database file, made the one the game reads, and the master
// caches loaded from it.
#pragma once

#include <cstdio>
#include <string>

#include "Data/MasterDataLoader.h"
#include "Data/SQLiteManager.h"
#include "engine/base/Ref.h"
#include "tools/masterdb/MasterDbBuilder.h"

namespace benchmaster {

// False (with a line on stderr) when the database cannot be built.
inline bool useSeedMasterData(const std::string& dbPath) {
    {
        masterdb::Builder builder(dbPath);
        if (!builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/schema.sql") ||
            !builder.runFile(std::string(ROBOLANE_SOURCE_DIR) + "/tools/masterdb/seed.sql") || !builder.finish()) {
            std::fprintf(stderr, "cannot build the master database\n");
            return false;
        }
    }
    SQLiteManager::sharedInstance()->setDatabasePath(dbPath);
    MasterDataLoader::loadAll();
    engine::AutoreleasePool::getInstance()->clear();
    return true;
}

}  // namespace benchmaster
