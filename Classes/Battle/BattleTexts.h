// Texts of the battle screen.
#pragma once

namespace JP {
constexpr const char* TXT_BATTLE_LOAD_ERROR = "バトルデータを読み込めませんでした。\nタイトル画面に戻ります。";
constexpr const char* TXT_BATTLE_VICTORY = "ミッションクリア！";
constexpr const char* TXT_BATTLE_DEFEAT = "ミッション失敗……";
constexpr const char* TXT_BATTLE_POWER = "POWER";
constexpr const char* TXT_BATTLE_COST = "COST";
}  // namespace JP
