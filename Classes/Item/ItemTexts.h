// Fixed texts of the item screens.
#pragma once

namespace JP {

constexpr const char* TXT_ITEM_LIST_TITLE = "所有アイテム一覧";
constexpr const char* TXT_ITEM_LIST_HELD = "所持数%3d";
constexpr const char* TXT_ITEM_LIST_USE = "使う";
constexpr const char* TXT_ITEM_LIST_SELL = "売却";
constexpr const char* TXT_ITEM_SELL_BEFORE = "売却前： %4d";
constexpr const char* TXT_ITEM_SELL_AFTER = "売却後： %4lld";
constexpr const char* TXT_ITEM_SELL_QUANTITY = "%2d個";
// Takes two int values, the gold before the sale and then after it, in the order
// networkRequestComplete passes them.
constexpr const char* TXT_ITEM_SELL_AFTER_MESSAGE = "%dゼルトゴールド\n↓\n%dゼルトゴールド";
constexpr const char* TXT_ITEM_UNIT_LIST_TITLE = "ユニット一覧";
constexpr const char* TXT_ITEM_UNIT_LIST_GUIDE = "ランクアップさせたいユニットを選択してください。";
// Broken into short lines by hand, as is the text below; coverText hands both to the shade over a
// card.
constexpr const char* TXT_ITEM_UNIT_LIST_ALERT_RARITY = "ランクアップ対\n象のレアリティ\nではありません";
constexpr const char* TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY = "これ以上\nランクアップ\nできません";
// Takes the name, the present rank and the next one.
constexpr const char* TXT_ITEM_UNIT_VIGILITY_CHECK = "%sを\nランクアップさせますか？\n \nランク%d\n \nランク%d";
constexpr const char* TXT_ITEM_UNIT_VIGILITY_COMPLETE = "%sの\nランクが%dになりました。";

}  // namespace JP
