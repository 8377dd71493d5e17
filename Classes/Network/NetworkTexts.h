// Fixed texts of the server link.
#pragma once

namespace JP {

constexpr const char* TXT_CONST_NETWORK_FAILED = "通信に失敗しました。\n通信環境をお確かめの上\n再度お試しください。";
constexpr const char* TXT_CONST_APP_END = "アプリを終了します。\nよろしいでしょうか？";
constexpr const char* TXT_DOWNLOAD_FAILED = "データダウンロードに失敗しました。\n再度ダウンロード実行しますか？";
constexpr const char* TXT_CONST_NETWORK_PRESENT_NOTEXIST = "プレゼントがありません";
// Shown for server errors when the master text is not available.
constexpr const char* TXT_CONST_NETWORK_SERVERERROR_FALLBACK = "サーバーエラーが発生しました。\nしばらくしてから再度お試しください。";
// Content could not be installed (archive refused, unpacking failed, repair failed).
constexpr const char* TXT_DOWNLOAD_INSTALL_FAILED = "データの展開に失敗しました。\n再度ダウンロード実行しますか？";

// Error texts of the API wrappers.
constexpr const char* TXT_API_STOPE_COOLDOWN = "オルビコアは、一度活性化させると\nしばらく活性化できません\n";
constexpr const char* TXT_API_LOGIN_REQUIRED = "ログインしてください\n";
constexpr const char* TXT_API_FRIEND_NOT_FOUND =
    "フレンドが見つかりませんでした。\n入力したフレンドコードが正しいかどうか確認してください\n";
constexpr const char* TXT_API_ALREADY_FRIEND = "すでに友達になっています\n";
constexpr const char* TXT_API_WAITING_APPROVAL = "承認待ちのプレイヤーです";
constexpr const char* TXT_API_STOPE_DONE = "オルビコアを活性化させました!\n";
constexpr const char* TXT_API_STOPE_CURRENCIES = "獲得した通貨:\n";
constexpr const char* TXT_API_STOPE_ITEMS = "獲得したアイテム:\n";

}  // namespace JP
