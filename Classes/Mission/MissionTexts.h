// Fixed texts of the mission screens.
#pragma once

namespace JP {

constexpr const char* TXT_QUEST_NEED_ACTION_POINT =
    "APが不足しています\nゼルトコインを消費して\nAPを全回復しますか?\n(所持数：%d個)";
constexpr const char* TXT_QUEST_NEED_ACTION_LIMIT_POINT = "最大APが不足しています";
constexpr const char* TXT_QUEST_NEED_ZELT_COIN = "ゼルトコインが不足しています。\nショップに移動しますか？";
// A party that stays short after the one random fill (or a player with
// fewer than five units).
constexpr const char* TXT_QUEST_PARTY_SHORT = "出撃には5体のユニットが必要です。\nパーティを編成してください。";
constexpr const char* TXT_QUEST_DIFFICULTY = "難易度";
constexpr const char* TXT_QUEST_ITEM = "アイテム";
constexpr const char* TXT_QUEST_ITEM_COUNT = "所持数\n%d";
constexpr const char* TXT_QUEST_PARTY_PAGE = "パーティ%d";

}  // namespace JP
