// Configuration of the server link: base addresses, the server-error status
// list, request types and settings keys of the transport and the content
// download.
#pragma once

#include <cstdint>

namespace Constants {

// Default host of the game server. The build's default points nowhere real;
// the address actually used comes from ServerConfig (settings key
// "serverBaseUrl", the environment variable ROBOLANE_SERVER_URL or
// ServerConfig::setBaseUrl), e.g. the local server "http://127.0.0.1:PORT".
constexpr const char* SERVER_BASE_URL = "http://api.robolane.invalid";
// The game API, the version documents and the notices page on that host.
constexpr const char* DOMAIN_URL = "http://api.robolane.invalid/api/";
constexpr const char* VERSION_URL = "http://api.robolane.invalid/api/version/";
constexpr const char* NOTIFICATION_URL = "http://api.robolane.invalid/webview/notifications/";
// Settings key and environment variable that override the host.
constexpr const char* SERVER_BASE_URL_KEY = "serverBaseUrl";
constexpr const char* SERVER_BASE_URL_ENV = "ROBOLANE_SERVER_URL";

// Request paths under DOMAIN_URL named by several screens.
constexpr const char* API_GAMELOG = "gamelog";
constexpr const char* API_FRIENDGAUGE = "friendgauge";
constexpr const char* SALE_UPDATE = "sale/update";
constexpr const char* RUNE_STRENGTHEN = "rune/strengthen";

// HTTP statuses answered as server errors (not 509).
constexpr int SERVER_ERRORS_MAX = 11;
constexpr int E_NETWORK_ERROR_SERVERERROR_LIST[SERVER_ERRORS_MAX] = {500, 501, 502, 503, 504, 505,
                                                                      506, 507, 508, 510, 511};

// Resends of a request that got no HTTP answer.
constexpr int NETWORK_RESEND_MAX = 3;

// Server codes with their own treatment.
constexpr int ERRCODE_MAINTENANCE = 1000019;
constexpr int ERRCODE_QUEST_NOT_OPEN = 1026002;

// Settings key of the session id made at every launch.
constexpr const char* SESSION_ID_KEY = "sessionID";
// Old settings key of the account password (moved to protected storage).
constexpr const char* USER_PASSWORD_KEY = "user_password";
// Name of the account password in the host's protected credential storage.
constexpr const char* ACCOUNT_PASSWORD_SECRET = "account_password";
constexpr const char* PROVIDER_NAME = "google";

constexpr const char* CONTENT_TYPE_JSON = "application/json;";
constexpr const char* CONTENT_TYPE_FORM = "application/x-www-form-urlencoded;";

// Windows of the transport's dialogs.
constexpr const char* DIALOG_WINDOW_ERROR = "bic/dialog/window/error.png";
constexpr const char* DIALOG_WINDOW_MAINTENANCE = "bic/dialog/window/mente.png";

// ---- content download ----
constexpr const char* DLC_JSON = "base_assets.json";
constexpr const char* DLC_COMMON_JSON = "common_assets.json";
constexpr const char* DLC_TUTORIAL_DEFAULT_VALUE = "v0.0.6";
constexpr const char* TUTORIAL_DLC_KEY = "tutorialDLC";
// Suffix of a file while it is downloaded and not yet verified.
constexpr const char* DLC_DOWNLOAD_SUFFIX = ".download";
// Nominal download size of the master database.
constexpr int64_t DLC_DB_FILESIZE = 1048576;
// Largest single file an archive may unpack.
constexpr int64_t DLC_MAX_ENTRY_BYTES = 512LL * 1024 * 1024;
// Full-set repairs tried in one run before giving up with a dialog.
constexpr int DLC_REPAIR_MAX = 1;

}  // namespace Constants
