// Fixed texts of the options.
#pragma once

namespace JP {

// The line breaks are part of the text, and the ten characters named here match
// OptionLayer::kRenameMaxLength, so the two change together.
constexpr const char* TXT_CHANGE_NAME = "新しいニックネームを\n全角10文字以内で入力してください。";
constexpr const char* TXT_CHANGE_NAME_BETWEEN_NUM = "ニックネームは2〜10文字以内で\n入力してください";
constexpr const char* TXT_CHANGE_NAME_NOT_BMFONT = "入力された名前には使用できない文字が含まれています";
constexpr const char* TXT_CHANGE_NAME_DONE = "ニックネームを変更しました";
constexpr const char* TXT_CHANGE_COMMENT = "プロフィールコメントを入力してください";
constexpr const char* TXT_CHANGE_COMMENT_DONE = "プロフィールコメントを変更しました";

}  // namespace JP
