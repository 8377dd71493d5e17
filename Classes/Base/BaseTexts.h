// Fixed texts of the base screens.
#pragma once

namespace JP {

constexpr const char* TXT_BASE_TITLE = "基地";
// The limit of 10 characters is written out here and in the text for a bad length below, so a new
// limit means changing both.
constexpr const char* TXT_CHANGE_NAME = "新しいニックネームを\n全角10文字以内で入力してください。";
constexpr const char* TXT_CHANGE_NAME_EMPTY = "名前は1〜10文字以内で入力してください";
constexpr const char* TXT_CHANGE_NAME_DONE = "ニックネームを変更しました";
constexpr const char* TXT_CHANGE_COMMENT = "プロフィールコメントを入力してください";
constexpr const char* TXT_CHANGE_COMMENT_DONE = "挨拶コメントを変更しました";
constexpr const char* TXT_BASE_REINFORCE_MAX = "これ以上強化できません";
constexpr const char* TXT_BASE_REINFORCE_SFX = "設備の強化は任せろ!";
// Used as a printf format with one string argument, the developed weapon's name; a changed
// conversion must be matched at the snprintf call.
constexpr const char* TXT_ITEM_DEVELOP_WEAPON = "%sを\n手に入れました！\n";
constexpr const char* TXT_ITEM_DEVELOP_CHIP = "%sを手に入れました！\n";
constexpr const char* TXT_ANOTHER_BASE_TITLE = "プロフィール";
constexpr const char* TXT_ANOTHER_BASE_GREETING = "よろしくお願いします！";
// Takes an integer and then two strings, in that order.
constexpr const char* TXT_ANOTHER_BASE_BAR = "Lv.%d　%s「%s」";
constexpr const char* TXT_FRIEND_REQUEST = "さんに\nフレンド申請しました";
constexpr const char* TXT_SEND_MESSAGE = "送信するメッセージを入力してください";
constexpr const char* TXT_SEND_MESSAGE_DONE = "メッセージを送信しました";

}  // namespace JP
