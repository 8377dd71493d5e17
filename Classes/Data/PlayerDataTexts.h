// Fixed texts of the player state.
#pragma once

namespace JP {

// Local notification when the action points are full again.
constexpr const char* TXT_AP_MAX_NOTIFICATION = "APが回復したようだな。さあ、戦いだ！";
// Name of another player whose details have not arrived.
constexpr const char* TXT_FRIEND_NAME_UNKNOWN = "名前を取得できません";

}  // namespace JP
