// Fixed texts of the unit detail, training, customisation, sale and profile.
#pragma once

namespace JP {

// Element names by element id 1..5, and battle-type names by weapon type 1..4.
constexpr const char* TXT_UNIT_ELEMENT_NAMES[] = {"ファイア", "アイス", "ショック", "ライト", "ダーク"};
// battleTypeName() reads this at weapon type minus one behind a fixed 1..4 check, so the order
// carries the meaning and a fifth name needs that bound raised too.
constexpr const char* TXT_UNIT_BATTLE_TYPE_NAMES[] = {"打撃", "射撃", "砲撃", "修理"};

constexpr const char* TXT_UNIT_DETAIL_TITLE = "ユニット詳細";
constexpr const char* TXT_UNIT_DETAIL_LEADER = "リーダー";
constexpr const char* TXT_UNIT_DETAIL_PARTY = "パーティー";
constexpr const char* TXT_UNIT_DETAIL_WEAPON = "ウェポン";
constexpr const char* TXT_UNIT_DETAIL_FORCECHIP = "フォースチップ";
constexpr const char* TXT_UNIT_DETAIL_COMMAND_SKILL = "コマンドスキル";
constexpr const char* TXT_UNIT_DETAIL_ELEMENT_CORRECTION = "属性補正";
constexpr const char* TXT_UNIT_DETAIL_GONE = "このユニットは所持していません";

constexpr const char* TXT_UNIT_TRAINING_GOLD_GUIDE = "ゼルトゴールドを消費してチューニングできます";
constexpr const char* TXT_UNIT_TRAINING_STONE_GUIDE = "スキルストーンを消費してチューニングできます";

// Evolution::message() tries the level first, then readiness, then the parts, and is left with the
// gold text, so a unit short of both parts and gold is told about the parts.
constexpr const char* TXT_UNIT_EVOLUTION_LOW_LEVEL = "最大レベルに達していないのでカスタマイズできません";
constexpr const char* TXT_UNIT_EVOLUTION_READY = "以下のパーツを消費してカスタマイズしますか";
constexpr const char* TXT_UNIT_EVOLUTION_NO_PARTS = "カスタムパーツが不足しているのでカスタマイズできません";
constexpr const char* TXT_UNIT_EVOLUTION_NO_GOLD = "ゼルトゴールドが不足しているのでカスタマイズできません";
// A printf-style format for one int, like the next one; keep the %d when editing the text.
constexpr const char* TXT_UNIT_EVOLUTION_COST = "消費ゴールド：%d";
constexpr const char* TXT_UNIT_EVOLUTION_GOLD = "所持ゴールド：%d";

constexpr const char* TXT_UNIT_SKILL_LIST_TITLE = "発動スキル一覧";

}  // namespace JP
