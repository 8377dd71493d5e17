// Fixed texts of the shared dialogs: name and comment entry, friend
// requests, item sale and rank-up with items.
#pragma once

namespace JP {

constexpr const char* TXT_CHANGE_NAME = "新しいニックネームを\n全角10文字以内で入力してください。";
constexpr const char* TXT_CHANGE_COMMENT = "プロフィールコメントを入力してください";
constexpr const char* TXT_FRIEND_REQUEST = "さんに\nフレンド申請しました";
constexpr const char* TXT_ITEM_SELL_AFTER_MESSAGE = "%dゼルトゴールド\n↓\n%dゼルトゴールド";
constexpr const char* TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY = "これ以上\nランクアップ\nできません";
constexpr const char* TXT_ITEM_UNIT_LIST_ALERT_RARITY = "ランクアップ対\n象のレアリティ\nではありません";
constexpr const char* TXT_ITEM_UNIT_VIGILITY_CHECK = "%sを\nランクアップさせますか？\n \nランク%d\n \nランク%d";
constexpr const char* TXT_ITEM_UNIT_VIGILITY_COMPLETE = "%sの\nランクが%dになりました。";

}  // namespace JP
