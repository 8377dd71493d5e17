// Shared configuration values of the game. Other areas reopen the namespace
// in their own headers for their own values.
#pragma once

#include "Data/DataConstants.h"  // DB_PATH, DB_DIR_PATH

namespace Constants {

// Settings key of the download root: the folder under which downloaded
// content, the "Db" folder and the installed content version live.
constexpr const char* DLC_ANDROID_WRITEABLE_PATH = "dlcAndroidWriteablePath";
// Settings key of the storage path whose free space is asked for.
constexpr const char* DLC_ANDROID_ENVIRONMENT = "dlcAndroidEnvironment";
// Settings key of the installed content version.
constexpr const char* DLC_VERSION_KEY = "dlcVersion";
// Content version before anything was downloaded.
constexpr const char* DLC_VERSION_DEFAULT_VALUE = "v0.0.1";

// Settings key of the game-service player id.
constexpr const char* GAME_CENTER_ID_KEY = "gameCenterId";

// Font of every text label.
constexpr const char* FONT_RODIN_NTLG_PRO_EB = "fonts/TT_RodinNTLG-EB.ttf";

// Folders of the download root by device class.
constexpr const char* DLC_COMMON_FOLDER = "common/";
constexpr const char* DLC_IPHONE_FOLDER = "iphone/";
constexpr const char* DLC_IPAD_FOLDER = "ipad/";
constexpr const char* DLC_ANDROID_FOLDER = "android/";

// The game's group in the outside community application: first its
// application link, then the same group's web page.
constexpr const char* LOBI_GROUP_APP_URL = "nakamap://group/4f7e1d2c0a9b8e6f5d3c2b1a";
constexpr const char* LOBI_GROUP_WEB_URL = "https://web.lobi.co/group/4f7e1d2c0a9b8e6f5d3c2b1a";

}  // namespace Constants
