// Fixed texts of the title screen and the login.
#pragma once

namespace JP {

constexpr const char* TXT_DOWNLOAD_NEED_MORE_SPACE = "DLCを取得するのに約%dMB容量が不足しています。";
constexpr const char* TXT_APPLICATION_UPDATED = "アプリケーションが更新されました。最新版へのアップデートをお願いします";
constexpr const char* TXT_DONWLOAD_MOBILE_WARNING =
    "追加データをダウンロードします。\n通信環境の良いところで通信を行ってください。\n通信状況により、時間が掛かる可能性があります。";
constexpr const char* TXT_DOWNLOAD_NOTICE =
    "※通信環境の良いところで通信を行ってください。\n通信環境により時間が掛かる場合があります。";
constexpr const char* TXT_ADDITIONAL_DOWNLOAD = "追加データのダウンロードを行います";
constexpr const char* TXT_MISSION_RETURN = "中断中のミッションがあります。\n再開しますか？";
constexpr const char* TXT_TITLE_PLAYER_ID = "ID：%s";
// The master database could not be read: back to the title, whose version
// check fetches a new copy.
constexpr const char* TXT_MASTER_DATA_FAILED = "ゲームデータの読み込みに失敗しました。\nタイトルに戻ります。";
// The device's kept account identity cannot be read (a damaged or emptied
// credentials file, or a lost device id): the player chooses the road.
constexpr const char* TXT_CREDENTIALS_LOST =
    "この端末に保存されたアカウント情報を\n読み込めませんでした。\n"
    "機種変更コードで引き継ぐ場合は「はい」、\n新しく始める場合は「いいえ」を\n押してください。";

}  // namespace JP
