// Texts of the tutorial's own screens.
#pragma once

namespace JP {

constexpr const char* TXT_CHANGE_MESSAGE = "ニックネームを全角10文字以内で\n入力してください";
constexpr const char* TXT_CHANGE_NAME_BETWEEN_NUM = "ニックネームは2〜10文字以内で\n入力してください";
constexpr const char* TXT_RENAME_EMPTY = "ニックネームを入力してください";
constexpr const char* TXT_RENAME_DONE = "名前を登録しました";
constexpr const char* TXT_FIRST_UNIT_NOTE = "選択しなかったユニットもゲームで手に入ります";

}  // namespace JP
