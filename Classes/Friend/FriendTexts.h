// Fixed texts of the friends screens.
#pragma once

namespace JP {

// The five texts of this group begin with a particle that attaches to a name, so the player's name
// has to be put directly in front.
constexpr const char* TXT_FRIEND_APPROVAL = "さんの\nフレンド申請を承認しました";
constexpr const char* TXT_FRIEND_DELETE = "さんの\nフレンド申請を削除しました";
constexpr const char* TXT_FRIEND_CANSEL = "さんの\nフレンド申請を取り消しました";
constexpr const char* TXT_FRIEND_RELEASE = "さんを\n解除しました";
constexpr const char* TXT_FRIEND_REQUEST = "さんに\nフレンド申請しました";

constexpr const char* TXT_FRIEND_CONFIRM_ACCEPT = "本当に承認しますか?";
constexpr const char* TXT_FRIEND_CONFIRM_REJECT = "本当に拒否しますか?";
constexpr const char* TXT_FRIEND_CONFIRM_CANCEL = "本当に取り消しますか?";
// Unlike the three questions above, this is a format text and needs one string, the name.
constexpr const char* TXT_FRIEND_CONFIRM_RELEASE = "%sさんをフレンド解除します。\nよろしいですか？";
constexpr const char* TXT_FRIEND_NOT_FOUND = "フレンドが見つかりませんでした。";
constexpr const char* TXT_FRIEND_MESSAGE_INPUT = "送信するメッセージを入力してください";
constexpr const char* TXT_FRIEND_MESSAGE_SENT = "メッセージを送信しました";
constexpr const char* TXT_FRIEND_REPLY_INPUT = "返信用のメッセージを入力してください";
constexpr const char* TXT_FRIEND_REPLIED = "返信しました";
constexpr const char* TXT_FRIEND_CODE_INPUT = "フレンドコードを入力してください";

// The three texts with a number take one int each; the fourth takes no argument.
constexpr const char* TXT_FRIEND_DAYS_AGO = "%d日前";
constexpr const char* TXT_FRIEND_HOURS_AGO = "%d時間前";
constexpr const char* TXT_FRIEND_MINUTES_AGO = "%d分前";
constexpr const char* TXT_FRIEND_JUST_NOW = "さっき";

constexpr const char* TXT_FRIEND_TITLE = "フレンド";
// Takes two ints, while the next text takes one.
constexpr const char* TXT_FRIEND_COUNT = "フレンド数: %d/%d";
constexpr const char* TXT_FRIEND_REQUESTING_COUNT = "申請中フレンド数: %d";
constexpr const char* TXT_FRIEND_HITS = "???件HITしました";
// A prefix: FriendSearchLayer::init appends the player's own code to it.
constexpr const char* TXT_FRIEND_OWN_ID = "あなたのID: ";
constexpr const char* TXT_FRIEND_ID_PLACEHOLDER = "IDを入力";

}  // namespace JP
