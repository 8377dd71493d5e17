// Texts of the end of a battle: the continue offer, the pause menu and the
// battle test screen.
#pragma once

namespace JP {
// The continue offer.
constexpr const char* TXT_CONTINUE_LOST = "ミッションで獲得した報酬が失われます。";
constexpr const char* TXT_CONTINUE_PRICE = "ゼルトコイン%d枚";
constexpr const char* TXT_CONTINUE_ASK = "でコンティニューをしますか？";
constexpr const char* TXT_CONTINUE_FROM = "ミッション途中から";
constexpr const char* TXT_CONTINUE_VY = "%sVY";
constexpr const char* TXT_CONTINUE_RESTART = "で再開できます。";
constexpr const char* TXT_CONTINUE_COIN = "ゼルトコイン";
constexpr const char* TXT_CONTINUE_HELD = "所持数：";
constexpr const char* TXT_CONTINUE_NO_COIN = "ゼルトコインが不足しています。\nショップに移動しますか？";
constexpr const char* TXT_CONTINUE_COUNT = "×.%d";
// The pause menu.
constexpr const char* TXT_PAUSE_MUSIC = "音楽";
constexpr const char* TXT_PAUSE_SE = "効果音";
constexpr const char* TXT_PAUSE_RECORDING = "録画";
constexpr const char* TXT_PAUSE_TIME = "経過時間";
constexpr const char* TXT_PAUSE_ELEMENTS =
    "ファイアはアイスに強く\nアイスはショックに強く\nショックはファイアに強く\nライトとダークは相関";
constexpr const char* TXT_PAUSE_DIFFICULTY = "難易度";
constexpr const char* TXT_PAUSE_GRADES[4] = {"ノーマル", "ハード", "ベリーハード", "エクストラハード"};
constexpr const char* TXT_PAUSE_REWARDS[4] = {"スキルストーン", "ゼルトゴールド", "マテリアル", "カスタムパーツ"};
constexpr const char* TXT_PAUSE_GIVEUP =
    "本当に撤退しますか?\n撤退するとミッション中に獲得したアイテムは失われます";
// The battle test screen.
constexpr const char* TXT_CHECK_DECK = "デッキナンバー(0〜4)";
constexpr const char* TXT_CHECK_NOTE =
    "この機能を使う場合は一度ログインし\nその他ー＞タイトルの手順で戻ってから使用してください";
}  // namespace JP
