/*
 * Builds a popup that hands an account from one device to another, guarded by a password the user
 * chooses. The mode given to create picks one of two forms in init, and onClickSet reads that
 * form's fields, posts them to the server and hides the popup. The popup stays in the scene while
 * hidden because it is the target of the pending request. The matching answer handler then removes
 * it, reads the answer through readMove and shows a dialog. The back-key token is shared by init,
 * hideUntilAnswered and onExit, and a token of 0 means nothing is registered.
 */
#include "Others/ModelChangeLayer.h"

#include <picojson.h>

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Constants.h"
#include "Platform/Utilities.h"
#include "Platform/TitleConstants.h"
#include "engine/base/Values.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"

namespace JP {
constexpr const char* TXT_CHANGE_MODEL =
    "現在プレイ中のデータを別の端末に移行するための「パスワード」を発行いたします。\n"
    "機種変更コードとパスワードを入力すると以前のデータを移すことができます。";
}

namespace {

constexpr const char* kErrorWindow = "bic/dialog/window/error.png";
constexpr const char* kMismatch = "パスワードが一致しません";
constexpr const char* kPasswordRule = "パスワードは半角英数字6〜10文字で入力してください";

// Without a window argument a null picture name is passed to showDialog. The four null arguments
// mean that no dialog opened here calls back into the popup, which may already be gone by then.
void dialog(const std::string& text, int kind = kDialogLayerTypeOk, const char* window = nullptr) {
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kind, nullptr, nullptr, nullptr, nullptr,
                            window ? engine::String::create(window) : nullptr);
}

// Compares plain ASCII ranges instead of using isalnum, so the locale plays no part. Every byte of
// a full-width or other multi-byte UTF-8 character lies outside these ranges and is refused.
bool isLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// Returns an autoreleased layer, so the caller must add it to a parent to keep it alive. A failed
// init deletes the half-built layer and gives null.
ModelChangeLayer* ModelChangeLayer::create(MODEL_CHANGE_MODE mode) {
    auto* layer = new ModelChangeLayer();
    if (!layer->init(mode)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Compares the two entries first, so the later checks need to look only at the first one. Lengths
// are counted in bytes: "abc12" has 5 and gets the rule text, "abc123" has 6 and passes with an
// empty result, and "abc-12" is long enough but fails on the hyphen.
std::string ModelChangeLayer::passwordRefusal(const std::string& first, const std::string& second) {
    if (first != second) return kMismatch;
    // The transfer code is shown as the friend code to everyone: the password is the one secret,
    // so an empty or short one is not offered to the server.
    if (first.size() < static_cast<size_t>(kPasswordMinLength) || first.size() > static_cast<size_t>(kFieldMaxLength))
        return kPasswordRule;
    for (char c : first)
        if (!isLetterOrDigit(c)) return kPasswordRule;
    return std::string();
}

bool ModelChangeLayer::init(MODEL_CHANGE_MODE mode) {
    if (!engine::Layer::init()) return false;
    m_mode = mode;
    engine::Size screen(misc::getDisplayWD(), misc::getDisplayHT());
    setContentSize(screen);
    // ccTouchBegan claims every touch, and with swallowing on the screen underneath does not react
    // while the popup is open. The buttons and fields below are given the same priority
    // explicitly, so a change to it must reach them all.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    engine::Sprite* window = engine::Sprite::create(mode == kModelChangeModeReceive ? "bic/modelChange/window_change.png"
                                                                                      : "bic/modelChange/window_password.png");
    // Without its picture the popup still works (an empty window).
    if (!window) window = engine::Sprite::create();
    if (!window) return false;
    window->setPosition(misc::getScreenXY(480, 340));
    addChild(window, 0);
    m_window = window;
    engine::Size w = window->getContentSize();
    if (engine::ControlButton* close = misc::createControlButton("bic/misc/button/x_btn.png")) {
        close->setPosition(misc::getScreenXY(890, 600));
        close->setTouchPriority(kTouchPriority);
        close->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&ModelChangeLayer::onCancel),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(close, 5);
        m_close = close;
    }
    // The token is kept because it is the only handle for undoing this registration later.
    if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
        m_backKeyToken = keys->pushDelegate(this, engine::callfunc_selector(&ModelChangeLayer::onBackKey), __FILE__, __LINE__);
    // Places a text at a fraction of the window's size, so the layout follows the picture. It
    // gives null when the label cannot be made, which is why callers that use the result test it
    // first.
    auto label = [&](const std::string& text, float size, const engine::Vec2& anchor, float fx, float fy,
                     const engine::Color3B& colour, bool shadow) {
        engine::LabelTTF* l = engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(size));
        if (!l) return l;
        l->setAnchorPoint(anchor);
        l->setColor(colour);
        if (shadow) l->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        l->setPosition(w.width * fx, w.height * fy);
        window->addChild(l, 1);
        return l;
    };
    const engine::Color3B white(255, 255, 255), red(255, 0, 0);
    if (engine::LabelTTF* note = label(JP::TXT_CHANGE_MODEL, 20, engine::Vec2(0, 0.5f), 0.05f, 0.7f, white, true))
        note->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    if (mode == kModelChangeModeSend) {
        label("機種変更コード", 32, engine::Vec2(1, 0), 0.4f, 0.5f, white, false);
        label(Player::sharedInstance()->getInvitecode(), 32, engine::Vec2(0, 0), 0.45f, 0.5f, white, false);
    } else {
        label("データ移行完了後、アプリを再起動してください", 28, engine::Vec2(0.5f, 0.5f), 0.5f, 0.55f, white, false);
    }
    label("※キャンセルはできませんのでご注意ください", 28, engine::Vec2(0.5f, 0.5f), 0.5f, 0.23f, red, false);
    // The mode's number takes part in the arithmetic: receive (0) gives 0.45 and send (1) gives
    // 0.40. The labels are anchored at their right edge, so their text ends there, and the fields
    // below start at 0.55 or 0.50, a tenth of the window's width further right. Both formulas must
    // change together.
    float labelX = 0.45f - 0.05f * mode;
    label(mode == kModelChangeModeReceive ? "機種変更コード" : "パスワード", 32, engine::Vec2(1, 0), labelX, 0.4f, white, true);
    engine::LabelTTF* second =
        label(mode == kModelChangeModeReceive ? "パスワード" : "パスワード確認用", 32, engine::Vec2(1, 0), labelX, 0.3f, white, true);
    // The field grows with the lower label's text: a label of 200 by 40 gives a field of 300 by
    // 44. The fixed size is used only when that label could not be made.
    engine::Size field = second ? engine::Size(second->getContentSize().width * 1.5f, second->getContentSize().height * 1.1f)
                                : engine::Size(misc::getScreenRate(300), misc::getScreenRate(48));
    // Top field first. Receive mode asks for the code and then the password, send mode for the
    // password and then its repetition. onClickSet finds the fields by these tags, so their order
    // on screen can change without touching it.
    const int tags[2] = {mode == kModelChangeModeReceive ? kCodeTag : kPasswordTag,
                         mode == kModelChangeModeReceive ? kPasswordTag : kConfirmTag};
    const float heights[2] = {0.5f, 0.4f};
    for (int i = 0; i < 2; ++i) {
        engine::Scale9Sprite* background = engine::Scale9Sprite::create("bic/misc/window/editboxbg.png");
        engine::EditBox* box = background ? engine::EditBox::create(field, background) : nullptr;
        // A field that cannot be made is left out and the rest of the form is still built.
        // onClickSet later reads the missing field as an empty text.
        if (!box) continue;
        // The same limit is the upper bound in passwordRefusal, so a password that fills the field
        // is still accepted. It applies to the transfer code field too.
        box->setMaxLength(kFieldMaxLength);
        box->setInputMode(engine::EditBoxInputMode::EMAIL_ADDRESS);
        box->setReturnType(engine::KeyboardReturnType::DONE);
        box->setTouchPriority(kTouchPriority);
        box->setAnchorPoint(engine::Vec2(0, 0));
        box->setFontColor(engine::Color3B(0, 0, 0));
        // Passwords are masked while typed.
        if (tags[i] != kCodeTag) box->setInputFlag(engine::EditBoxInputFlag::PASSWORD);
        // The fields stand beside their labels (the labels sit at 0.4 and 0.3, their baselines).
        box->setPosition(w.width * (0.55f - 0.05f * mode), w.height * (heights[i] - 0.1f));
        window->addChild(box, 2, tags[i]);
    }
    if (engine::ControlButton* action = misc::createControlButton(
            mode == kModelChangeModeReceive ? "bic/modelChange/change_btn.png" : "bic/modelChange/admin_btn.png")) {
        action->setPosition(screen.width * 0.5f, screen.height * 0.18f);
        action->setTouchPriority(kTouchPriority);
        action->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&ModelChangeLayer::onClickSet),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(action, 5);
    }
    return true;
}

// Runs however the popup leaves the scene, so the back-key registration cannot outlive the layer.
// After hideUntilAnswered the token is already 0 and the removal is not repeated.
void ModelChangeLayer::onExit() {
    setTouchEnabled(false);
    if (m_backKeyToken)
        if (BackKeyLayer* keys = BackKeyLayer::existingInstance()) keys->removeDelegate(m_backKeyToken);
    m_backKeyToken = 0;
    engine::Layer::onExit();
}

// Gives null when the window was not built, when no child has the tag, or when that child is not
// an edit box.
engine::EditBox* ModelChangeLayer::getField(int tag) const {
    return m_window ? dynamic_cast<engine::EditBox*>(m_window->getChildByTag(tag)) : nullptr;
}

// Only detaches the layer; onExit does the unregistering as part of the removal.
void ModelChangeLayer::onCancel(engine::Ref*, engine::ControlEvent) { removeFromParentAndCleanup(true); }

void ModelChangeLayer::onBackKey() { onCancel(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }

// Giving up the back key here matters as much as hiding: a key press would otherwise run onCancel
// and remove the popup while its request is still pending.
void ModelChangeLayer::hideUntilAnswered() {
    setVisible(false);
    setTouchEnabled(false);
    if (m_backKeyToken)
        if (BackKeyLayer* keys = BackKeyLayer::existingInstance()) keys->removeDelegate(m_backKeyToken);
    m_backKeyToken = 0;
}

void ModelChangeLayer::onClickSet(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9005);
    NetworkManager* network = NetworkManager::sharedInstance();
    // While another request is running the press does nothing beyond its sound, and the popup
    // stays open with its text intact.
    if (network->isRequest()) return;
    auto text = [&](int tag) {
        engine::EditBox* box = getField(tag);
        return box ? box->getText() : std::string();
    };
    engine::Dictionary* body = engine::Dictionary::create();
    if (m_mode == kModelChangeModeSend) {
        std::string first = text(kPasswordTag), second = text(kConfirmTag);
        std::string refusal = passwordRefusal(first, second);
        // A refused password returns before anything is sent or hidden, so the user can correct
        // the fields and press again.
        if (!refusal.empty()) {
            dialog(refusal, kDialogLayerTypeOk, kErrorWindow);
            return;
        }
        // Both entries are sent although they are known to be equal at this point.
        body->setObject(engine::String::create(first), "passcode");
        body->setObject(engine::String::create(second), "confirm");
        network->NetworkRequestPost(ServerConfig::domainUrl() + "player/update_movepasscode", Utilities::outputDictionary(body),
                                    "update_movepasscode", this,
                                    engine::network::httpresponse_selector(&ModelChangeLayer::updateMovePasscodeComplete));
    } else {
        // Nothing is checked on the device in this mode. Even empty fields are sent, and the
        // server decides whether code and password belong together.
        body->setObject(engine::String::create(text(kPasswordTag)), "passcode");
        body->setObject(engine::String::create(text(kCodeTag)), "invitecode");
        network->NetworkRequestPost(ServerConfig::domainUrl() + "player/move_data", Utilities::outputDictionary(body),
                                    "move_data", this,
                                    engine::network::httpresponse_selector(&ModelChangeLayer::moveDataComplete));
    }
    // Reached only after a request has been handed to the network manager, because from here on
    // only its answer takes the popup away.
    hideUntilAnswered();
}

// False means the request failed and the error has already been reported, so the caller must stay
// silent. True means only that an answer was read; whether the server agreed is in result. The
// output arguments are not touched on failure.
bool ModelChangeLayer::readMove(engine::network::HttpResponse* response, bool& result, std::string& message,
                                std::string& invite) {
    NetworkManager* network = NetworkManager::sharedInstance();
    if (!network->onNetworkRequestComplete(response)) {
        network->receivedError(response, JP::TXT_CONST_NETWORK_FAILED, nullptr, nullptr);
        return false;
    }
    picojson::value json;
    Utilities::httpResponseToJSON(response, json);
    // Reading a key from a picojson value that is not an object is an error, so each step falls
    // back to a shared null value. The lookups can then be chained: if "data" is missing,
    // everything below it also reads as null. The fallback is static because a reference to it is
    // returned.
    auto at = [](const picojson::value& v, const char* key) -> const picojson::value& {
        static const picojson::value none;
        return v.is<picojson::object>() && v.contains(key) ? v.get(key) : none;
    };
    const picojson::value& move = at(at(json, "data"), "move");
    const picojson::value& ok = at(move, "result");
    // Only a JSON true counts; a 1 or the text "true" reads as refusal.
    result = ok.is<bool>() && ok.get<bool>();
    message = at(move, "message").is<std::string>() ? at(move, "message").get<std::string>() : std::string();
    const picojson::value& code = at(at(move, "player_account"), "invitecode");
    invite = code.is<std::string>() ? code.get<std::string>() : std::string();
    return true;
}

void ModelChangeLayer::updateMovePasscodeComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    // Removing the layer may drop its last reference while this method is still running and about
    // to call readMove. The scope holds it until the method returns.
    engine::RetainScope keep(this);
    // Done before the answer is looked at, so the popup is gone whatever the outcome. After a
    // failure the user has to open it again.
    removeFromParentAndCleanup(true);
    bool result = false;
    std::string message, invite;
    if (!readMove(response, result, message, invite)) return;
    if (result)
        dialog("パスワードの更新を行いました");
    else
        dialog(message, kDialogLayerTypeOk, kErrorWindow);
}

void ModelChangeLayer::moveDataComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    engine::RetainScope keep(this);
    removeFromParentAndCleanup(true);
    bool result = false;
    std::string message, invite;
    if (!readMove(response, result, message, invite)) return;
    // A success without the account's code is no success: nothing is stored.
    if (!result || invite.empty()) {
        // The server's own explanation is preferred, and the general network text stands in when
        // it sent none.
        dialog(message.empty() ? std::string(JP::TXT_CONST_NETWORK_FAILED) : message, kDialogLayerTypeOk, kErrorWindow);
        return;
    }
    // The invite code is the only thing stored here. It is flushed before the final dialog because
    // the form tells the user to restart the app after the move, and the new code must survive
    // that.
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setStringForKey(Constants::USER_INVITE_CODE_KEY, invite);
    settings->flush();
    dialog("データ移行完了", kDialogLayerTypeExit, "bic/dialog/window/complete.png");
}
