// Configuration of the player state.
#pragma once

namespace Constants {

// Seconds for one action point to return.
constexpr int AP_RECOVERY_SECONDS = 300;
// Key of the "action points full" local notification.
constexpr const char* AP_MAX_NOTIFICATION_KEY = "ap_max";
// Settings key of the unit list's sort mode, and its default.
constexpr const char* SORT_UNIT_MODE_KEY = "sortunitmode";
constexpr int DEFAULT_SORT_UNIT_MODE = 19;
// Parties and their slots.
constexpr int DECK_COUNT = 7;
constexpr int DECK_SLOT_COUNT = 5;
// Answer of Deck::isDeckUnit for a unit not in the party.
constexpr int DECK_UNIT_NOT_FOUND = 100;
// Highest Zelt-coin count shown.
constexpr int ZELT_COIN_DISPLAY_MAX = 99999;
// Public-switch categories of the invite and campaign entries.
constexpr int PUBLIC_CATEGORY_INVITE = 7;
constexpr int PUBLIC_CATEGORY_SERIAL_CODE = 8;

}  // namespace Constants
