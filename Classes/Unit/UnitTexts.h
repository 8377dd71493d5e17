// Fixed texts of the unit screens.
#pragma once

namespace JP {

constexpr const char* TXT_UNIT_LIST_TITLE = "ユニット一覧";
constexpr const char* TXT_UNIT_EDIT_TITLE = "パーティ編成";
constexpr const char* TXT_UNIT_COUNT = "ユニット数";
constexpr const char* TXT_UNIT_LEADER = "リーダー";
// The line breaks are part of the text, so a new wording needs its own.
constexpr const char* TXT_UNIT_MAX_LEVEL = "これ以上\nチューニング\nできません";
constexpr const char* TXT_UNIT_MAX_SKILL = "これ以上\nスキルチューニング\nできません";
constexpr const char* TXT_UNIT_NO_EVOLUTION = "カスタマイズ\nできません";
constexpr const char* TXT_UNIT_SELL_SELECTED = "選択中";
constexpr const char* TXT_UNIT_SELL_LEADER = "リーダーは売却\nできません";
constexpr const char* TXT_UNIT_SELL_LOCKED = "ロックされてい\nるため売却でき\nません";
// The 10 is written out here, so it must change together with UnitSellLayer::kSlots.
constexpr const char* TXT_UNIT_SELL_FULL = "一度に売却でき\nるのは10体まで\nです";
constexpr const char* TXT_UNIT_SELL_IN_PARTY = "編成中のため\n売却できません";
// Takes one int, the %d, when formatted.
constexpr const char* TXT_UNIT_PARTY_EDITING = "現在パーティー%dを編成中";
constexpr const char* TXT_UNIT_PARTY_LEFT = "あと%dユニット選択可";
// The form for an unknown count: a dash stands where TXT_UNIT_PARTY_LEFT has its %d, so it takes
// no argument.
constexpr const char* TXT_UNIT_PARTY_LEFT_UNKNOWN = "あと-ユニット選択可";
constexpr const char* TXT_UNIT_PARTY_RESET = "本当に解除しますか？";
// Takes one int, like TXT_UNIT_PARTY_EDITING.
constexpr const char* TXT_UNIT_PARTY_PAGE = "パーティー%d";
constexpr const char* TXT_UNIT_NOT_ORGANIZED = "未編成";
constexpr const char* TXT_UNIT_AUTO_CANCEL = "編成を止めますか？";
constexpr const char* TXT_UNIT_AUTO_DECIDE = "この編成にしますか？";
constexpr const char* TXT_UNIT_AUTO_NONE = "該当するユニットが見つかりませんでした。";

}  // namespace JP
