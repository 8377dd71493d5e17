// Configuration of the master database.
#pragma once

namespace Constants {

// The master database, relative to the download folder and to the package.
constexpr const char* DB_PATH = "Db/gamedata.db";
// Its folder.
constexpr const char* DB_DIR_PATH = "Db";

}  // namespace Constants
