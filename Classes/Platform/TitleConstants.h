// Configuration of the title screen and the login.
#pragma once

#include "Data/PlayerDataConstants.h"  // SORT_UNIT_MODE_KEY, DEFAULT_SORT_UNIT_MODE

namespace Constants {

// Queued purchase receipts under the writable folder, and their array.
constexpr const char* RECEIPT_PLIST = "receipt.plist";
constexpr const char* RECEIPT_QUEUE_KEY = "receiptque";
// The coin-order endpoint of the maker's web server. The host is the setting
// "coinOrderBaseUrl" ("https://host[:port]"); without it the game server's
// host is used, so the request's credentials never go to a host of its own.
constexpr const char* COIN_ORDER_BASE_URL_KEY = "coinOrderBaseUrl";
constexpr const char* COIN_ORDER_PATH = "/zv/Coin/OrderI";
// Host of the opening movie (setting "movieBaseUrl") and the playlist on it.
constexpr const char* MOVIE_BASE_URL_KEY = "movieBaseUrl";
constexpr const char* MOVIE_BASE_URL_DEFAULT = "https://movie.robolane.invalid/";
constexpr const char* MOVIE_OPENING_PATH = "movie/ZVOP.m3u8";
// Settings keys read by the title.
constexpr const char* TUTORIAL_SCENE_KEY = "tutorialScene";
constexpr const char* USER_INVITE_CODE_KEY = "userInviteCode";
// Server code of a device without an account.
constexpr int ERRCODE_NO_ACCOUNT = 1004001;
// Frames a master-data step may fail before the title gives up with a dialog.
constexpr int MASTER_DATA_RETRY_LIMIT = 3;

}  // namespace Constants
