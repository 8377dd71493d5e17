/*
 * Draws one player record as a list cell and runs the actions its buttons start. The shared base
 * lays out picture, icon, last login and name, then calls createOverlay, where each kind of cell
 * adds its own buttons. A press usually goes through a yes/no dialog or straight to a request,
 * with the loading overlay up until the answer callback hides it and shows the result. Requests go
 * through one shared manager and are not started while another is in flight. The cell itself is
 * the callback target throughout.
 */
#include "Friend/FriendCase.h"

#include <cstdio>

#include "Data/Friend.h"
#include "Friend/FriendMenuScene.h"
#include "Friend/FriendRoad.h"
#include "Friend/FriendTexts.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Misc/SceneRoad.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/base/Clock.h"
#include "engine/base/Values.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

constexpr int kAgreeSe = 9005;
constexpr int kDisagreeSe = 9001;
constexpr int kPlayerNotFound = 1018003;

engine::Vec2 center() { return misc::getScreenXY(480, 320); }

// A request made while another is in flight would be dropped without an
// answer, leaving the busy overlay up: such presses do nothing.
bool busy() { return NetworkManager::sharedInstance()->isRequest(); }

// With the default target and callback, closing the dialog runs nothing in the cell; passing both
// lets the caller continue after OK.
void okDialog(const std::string& text, engine::Ref* target = nullptr, engine::SEL_CallFunc agree = nullptr) {
    DialogLayer::showDialog(text, center(), kDialogLayerTypeOk, target, agree, nullptr, nullptr, nullptr);
}

// Finishes a cell made with new: init first, then autorelease, or delete and null when init
// refuses. Because init already builds the buttons, fields that createOverlay reads must be set
// before this call.
template <class T>
T* made(T* cell, Friend* record) {
    if (cell && cell->init(record)) {
        cell->autorelease();
        return cell;
    }
    delete cell;
    return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- common face

std::string FriendCase::lastLoginText(std::time_t now, std::time_t last) {
    // The difference is taken in signed 64-bit, so a last login slightly ahead of the local clock
    // gives a negative value that fails every test below and reads as just now.
    long long d = static_cast<long long>(now) - static_cast<long long>(last);
    char text[64];
    // The largest unit that fits at least once wins and the rest is cut off, not rounded: 86399
    // seconds gives 23 hours, 90000 gives 1 day, 59 falls through to just now.
    if (d / 86400 >= 1)
        std::snprintf(text, sizeof text, JP::TXT_FRIEND_DAYS_AGO, static_cast<int>(d / 86400));
    else if (d / 3600 >= 1)
        std::snprintf(text, sizeof text, JP::TXT_FRIEND_HOURS_AGO, static_cast<int>(d / 3600));
    else if (d / 60 >= 1)
        std::snprintf(text, sizeof text, JP::TXT_FRIEND_MINUTES_AGO, static_cast<int>(d / 60));
    else
        return JP::TXT_FRIEND_JUST_NOW;
    return text;
}

FriendCase::~FriendCase() {
    // The pointer is still null when init refused the record, so only a reference that was really
    // taken is given back.
    if (m_friend) m_friend->release();
}

bool FriendCase::init(Friend* record) {
    if (!engine::Layer::init() || !record) return false;
    // The cell keeps its own reference because button and answer callbacks read the record long
    // after init. It is taken after both failure checks, which keeps it paired with the release in
    // the destructor.
    record->retain();
    m_friend = record;
    m_background = engine::Sprite::create(kCellPicture);
    // An empty sprite stands in when the picture can't be loaded, since the size and the child
    // nodes below need a background object.
    if (!m_background) m_background = engine::Sprite::create();
    m_background->setAnchorPoint(engine::Vec2(0, 0));
    m_background->setPosition(0, 0);
    addChild(m_background, 0);
    engine::Size size = m_background->getContentSize();
    setContentSize(size);

    char icon[64];
    // The card id is padded with zeros to five digits, so card 42 loads 00042.png. Without a
    // matching picture the cell simply has no icon.
    std::snprintf(icon, sizeof icon, "dlc/unit/small/%05d.png", record->getCardId());
    if (engine::Sprite* unit = engine::Sprite::create(icon)) {
        unit->setAnchorPoint(engine::Vec2(0, 0.5f));
        unit->setPosition(size.width * 0.03f, size.height * 0.5f);
        m_background->addChild(unit, 1);
    }
    std::time_t now = static_cast<std::time_t>(engine::Clock::current()->now());
    if (ZVLabel* login = ZVLabel::create(lastLoginText(now, record->getLast_logined_at()), misc::getScreenRate(20))) {
        login->setColor(engine::Color3B(255, 255, 255));
        login->setAnchorPoint(engine::Vec2(0, 0.5f));
        login->setPosition(size.width * 0.25f, size.height * 0.7f);
        m_background->addChild(login, 1);
    }
    // The name is a child of the cell, not of the background, and is placed by screen coordinates,
    // whereas the icon and login text are placed by fractions of the background size.
    if (ZVLabel* name = ZVLabel::create(record->getName(), misc::getScreenRate(24))) {
        name->setColor(engine::Color3B(255, 255, 255));
        name->setAnchorPoint(engine::Vec2(0, 1));
        name->setPosition(misc::getScreenXyIgnoredBorder(115, 60));
        addChild(name, 2);
    }
    // Runs last, so the overrides can count on the record, the background and the content size
    // being in place.
    createOverlay();
    return true;
}

// Positions the button in the cell and returns it, or null when it could not be created, so a
// caller that uses the result must check it. A null action leaves the button without a handler.
engine::ControlButton* FriendCase::addButton(const std::string& title, float x, float y,
                                             engine::SEL_CCControlHandler action) {
    engine::ControlButton* button = misc::createControlButton(kButtonPicture, title, misc::getScreenRate(kButtonFontSize),
                                                              engine::Color3B(255, 255, 255));
    if (!button) return nullptr;
    button->setPosition(misc::getScreenXyIgnoredBorder(x, y));
    if (action) button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    addChild(button, 3);
    return button;
}

// Plays the agree sound as the dialog opens; the agree and disagree callbacks then play their own
// sound for the choice. Both callbacks run on this cell.
void FriendCase::confirm(const std::string& text, engine::SEL_CallFunc agree, engine::SEL_CallFunc disagree) {
    misc::playSe(kAgreeSe);
    DialogLayer::showDialog(text, center(), kDialogLayerTypeYesNo, this, agree, this, disagree,
                            engine::String::create(kConfirmWindow));
}

// Common path for releasing, cancelling, approving and rejecting: the accept flag is true only for
// approval. The in-flight check comes before the overlay is shown, because an overlay raised for a
// request that is never sent would have no answer to hide it.
void FriendCase::sendUpdate(const std::string& playerId, const char* resultText, bool accept,
                            engine::SEL_CallFunc answer) {
    if (busy()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->putFriendUpdate(playerId, m_friend->getName(), resultText, accept, this, answer);
}

// Shows whatever text the manager holds for the update, success or not, and moves on only when the
// player closes the dialog.
void FriendCase::onRespond() {
    LightLoadingLayer::hide();
    okDialog(ApiManager::sharedInstance()->getPutFriendUpdateResponse(), this,
             engine::callfunc_selector(&FriendCase::onClosedDialog));
}

// Opens a fresh friend menu instead of editing the list in place, so the changed relation is not
// left on a stale cell.
void FriendCase::onClosedDialog() { SceneRoad::replaceScene(FriendMenuScene::create()); }

// ---------------------------------------------------------------- friends and visitors

FriendVisitCase* FriendVisitCase::create(Friend* record, bool removable, bool visitable) {
    auto* cell = new FriendVisitCase();
    // Both flags are set ahead of made, because init calls createOverlay, which decides from them
    // which buttons exist.
    cell->m_removable = removable;
    cell->m_visitable = visitable;
    return made(cell, record);
}

void FriendVisitCase::createOverlay() {
    if (m_removable) addButton("解除", 355, 82, engine::cccontrol_selector(&FriendVisitCase::onPushedRemove));
    if (m_visitable) addButton("訪問", 355, 35, engine::cccontrol_selector(&FriendVisitCase::onPushedVisit));
}

void FriendVisitCase::onPushedRemove(engine::Ref*, engine::ControlEvent) {
    char text[256];
    // The name is formatted into a fixed buffer, so a very long one is cut to fit 255 bytes. The
    // buffer may be local because confirm takes a std::string and copies it.
    std::snprintf(text, sizeof text, JP::TXT_FRIEND_CONFIRM_RELEASE, m_friend->getName().c_str());
    confirm(text, engine::callfunc_selector(&FriendVisitCase::onAgree),
            engine::callfunc_selector(&FriendVisitCase::onDisagree));
}

void FriendVisitCase::onAgree() {
    misc::playSe(kAgreeSe);
    sendUpdate(m_friend->getToPlayerId(), JP::TXT_FRIEND_RELEASE, false, engine::callfunc_selector(&FriendCase::onRespond));
}

void FriendVisitCase::onDisagree() { misc::playSe(kDisagreeSe); }

// Visiting changes nothing on the server side of the friendship, so it skips the confirmation and
// asks for the profile at once, by invite code and not by player id.
void FriendVisitCase::onPushedVisit(engine::Ref*, engine::ControlEvent) {
    if (busy()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->getPlayerProfile(m_friend->getInviteCode(), this,
                                                   engine::callfunc_selector(&FriendVisitCase::onRespondGetProfile));
}

void FriendVisitCase::onRespondGetProfile() {
    LightLoadingLayer::hide();
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getGetPlayerProfileErrorMessage();
    // The visit needs both an empty error and a profile object. It leaves the method directly, so
    // the dialog below is reached only when there is nothing to visit.
    if (error.empty() && api->getGetPlayerProfileResponse()) {
        FriendRoad::visitBase(api->getGetPlayerProfileResponse());
        return;
    }
    // The not-found code gets the game's own wording; other errors show the message the manager
    // returned. No callback is attached, so the player stays on the list.
    okDialog(api->getPlayerProfileErrorCode() == kPlayerNotFound ? std::string(JP::TXT_FRIEND_NOT_FOUND) : error);
}

// ---------------------------------------------------------------- requests sent

FriendRequestingCase* FriendRequestingCase::create(Friend* record) { return made(new FriendRequestingCase(), record); }

void FriendRequestingCase::createOverlay() {
    addButton("取り消し", 355, 35, engine::cccontrol_selector(&FriendRequestingCase::onPushedCancel));
}

void FriendRequestingCase::onPushedCancel(engine::Ref*, engine::ControlEvent) {
    confirm(JP::TXT_FRIEND_CONFIRM_CANCEL, engine::callfunc_selector(&FriendRequestingCase::onAgree),
            engine::callfunc_selector(&FriendRequestingCase::onDisagree));
}

void FriendRequestingCase::onAgree() {
    misc::playSe(kAgreeSe);
    sendUpdate(m_friend->getToPlayerId(), JP::TXT_FRIEND_CANSEL, false, engine::callfunc_selector(&FriendCase::onRespond));
}

void FriendRequestingCase::onDisagree() { misc::playSe(kDisagreeSe); }

// ---------------------------------------------------------------- requests to approve

FriendAcceptCase* FriendAcceptCase::create(Friend* record) { return made(new FriendAcceptCase(), record); }

// Both buttons share one disagree handler but have separate agree handlers, since the dialog
// callback carries no hint of which button opened it.
void FriendAcceptCase::createOverlay() {
    addButton("拒否", 355, 82, engine::cccontrol_selector(&FriendAcceptCase::onPushedReject));
    addButton("承認", 355, 35, engine::cccontrol_selector(&FriendAcceptCase::onPushedAccept));
}

void FriendAcceptCase::onPushedAccept(engine::Ref*, engine::ControlEvent) {
    confirm(JP::TXT_FRIEND_CONFIRM_ACCEPT, engine::callfunc_selector(&FriendAcceptCase::onAcceptAgree),
            engine::callfunc_selector(&FriendAcceptCase::onDisagree));
}

void FriendAcceptCase::onPushedReject(engine::Ref*, engine::ControlEvent) {
    confirm(JP::TXT_FRIEND_CONFIRM_REJECT, engine::callfunc_selector(&FriendAcceptCase::onRejectAgree),
            engine::callfunc_selector(&FriendAcceptCase::onDisagree));
}

void FriendAcceptCase::onAcceptAgree() {
    misc::playSe(kAgreeSe);
    // The only sendUpdate call that passes true; rejecting below differs in its result text and in
    // passing false.
    sendUpdate(m_friend->getToPlayerId(), JP::TXT_FRIEND_APPROVAL, true, engine::callfunc_selector(&FriendCase::onRespond));
}

void FriendAcceptCase::onRejectAgree() {
    misc::playSe(kAgreeSe);
    sendUpdate(m_friend->getToPlayerId(), JP::TXT_FRIEND_DELETE, false, engine::callfunc_selector(&FriendCase::onRespond));
}

void FriendAcceptCase::onDisagree() { misc::playSe(kDisagreeSe); }

// ---------------------------------------------------------------- search hits

FriendRequestCase* FriendRequestCase::create(Friend* record) { return made(new FriendRequestCase(), record); }

void FriendRequestCase::createOverlay() {
    addButton("申請", 385, 70, nullptr);
    addButton("訪問", 385, 25, nullptr);
}

// ---------------------------------------------------------------- rescuers

FriendRescueCase* FriendRescueCase::create(Friend* record, const std::string& recipientId) {
    auto* cell = new FriendRescueCase();
    // Stored before made for the same reason as the other cells' fields, and used later as the
    // address of the message instead of an id from the record.
    cell->m_recipientId = recipientId;
    return made(cell, record);
}

void FriendRescueCase::createOverlay() {
    addButton("挨拶", 355, 40, engine::cccontrol_selector(&FriendRescueCase::onPushedSendMessage));
}

void FriendRescueCase::onPushedSendMessage(engine::Ref*, engine::ControlEvent) {
    // The typed text comes back through a callback that takes an object. The length limit is set
    // on the returned dialog, so it is skipped if none was opened.
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            "", center(), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&FriendRescueCase::onPushedSendMessageOk), nullptr, nullptr,
            engine::String::create(JP::TXT_FRIEND_MESSAGE_INPUT), engine::String::create(kMessageWindow)))
        dialog->setMaxLength(kMessageMaxLength);
}

void FriendRescueCase::onPushedSendMessageOk(engine::Ref* text) {
    // The cast yields null for a null argument or another type, so those, an empty text and a
    // request in flight all end here without sending anything or raising the overlay.
    auto* typed = dynamic_cast<engine::String*>(text);
    if (!typed || typed->getString().empty() || busy()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->postMessage(m_recipientId, typed->getString(), this,
                                              engine::callfunc_selector(&FriendRescueCase::onRespondPostMessage));
}

void FriendRescueCase::onRespondPostMessage() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPostMessageErrorMessage();
    // An empty error message counts as success and is replaced by the sent text. The cell stays as
    // it is afterwards, with no scene change.
    okDialog(error.empty() ? std::string(JP::TXT_FRIEND_MESSAGE_SENT) : error);
}

NotFriendRescueCase* NotFriendRescueCase::create(Friend* record) { return made(new NotFriendRescueCase(), record); }

void NotFriendRescueCase::createOverlay() {
    // The button is registered under a fixed name so the tutorial can find it, and only when it
    // was really created.
    if (engine::ControlButton* button =
            addButton("申請", 355, 40, engine::cccontrol_selector(&NotFriendRescueCase::onPushedRequestFriend)))
        TutorialLayer::registerNode("request_friend_button", button);
}

// Sends the request without a confirmation and with its own answer callback in place of the shared
// one, because closing the result must lead to the tutorial event and not to the friend menu.
void NotFriendRescueCase::onPushedRequestFriend(engine::Ref*, engine::ControlEvent) {
    if (busy()) return;
    ApiManager::sharedInstance()->putFriendUpdate(m_friend->getId(), m_friend->getName(), JP::TXT_FRIEND_REQUEST, true,
                                                  this,
                                                  engine::callfunc_selector(&NotFriendRescueCase::onRepsondRequestFriend));
    LightLoadingLayer::show(true, nullptr);
}

void NotFriendRescueCase::onRepsondRequestFriend() {
    LightLoadingLayer::hide();
    okDialog(ApiManager::sharedInstance()->getPutFriendUpdateResponse(), this,
             engine::callfunc_selector(&NotFriendRescueCase::onPushedOk));
}

// Fires when the result dialog is closed, whatever text it showed, so a tutorial waiting for this
// event moves on after a refused request too.
void NotFriendRescueCase::onPushedOk() { TutorialLayer::sendEvent("done_request_friend"); }
