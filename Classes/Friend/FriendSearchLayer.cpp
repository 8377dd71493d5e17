/*
 * Fetches a player profile and moves on to that player's base. create stores the wanted state in a
 * static, and init reads it to decide whether a popup is built at all. The search button and the
 * delayed auto visit both go through getPlayerProfile, one with the typed code and one with an
 * empty code, and both answers arrive in searchComplete. The loading cover goes up after the
 * request is sent and comes down first thing in the answer.
 */
#include "Friend/FriendSearchLayer.h"

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Friend/FriendRoad.h"
#include "Friend/FriendTexts.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Platform/Constants.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"

namespace {

// Passes no callbacks, so pressing OK leads to no further step in this layer.
void okDialog(const std::string& text) {
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

}  // namespace

FriendSearchLayer::CreateState FriendSearchLayer::m_state = FriendSearchLayer::kCreateStateSearch;

FriendSearchLayer* FriendSearchLayer::create(CreateState state) {
    // Must be set before init, which takes no argument and reads the state from here. The value is
    // shared by all layers of this class, and onSearchClick reads it as well.
    m_state = state;
    auto* layer = new FriendSearchLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FriendSearchLayer::init() {
    if (!engine::Layer::init()) return false;
    // The auto-visit layer stays empty: m_window and m_editBox remain null, so users of getWindow
    // and getEditBox must expect that.
    if (m_state != kCreateStateSearch) return true;
    m_window = engine::Sprite::create(kWindowPicture);
    // Without the picture an empty sprite still carries the field and the buttons.
    if (!m_window) m_window = engine::Sprite::create();
    if (!m_window) return false;
    // The layer lies in the friend menu's window (its body at (16, 117) of the screen). The popup
    // stands at 260 rather than 195, so its search button stays clear of the footer.
    m_window->setPosition(misc::getScreenXyIgnoredBorder(480, kWindowY) - misc::getScreenXyIgnoredBorder(16, 117));
    addChild(m_window, 2);
    // Children are placed by fractions of the window picture, so they follow its size. With a 600
    // by 400 picture the close button lands at (570, 370).
    engine::Size size = m_window->getContentSize();
    float w = size.width, h = size.height;
    if (engine::Sprite* frame = engine::Sprite::create("dlc/serch/box.png")) {
        frame->setAnchorPoint(engine::Vec2(0, 1));
        frame->setPosition(w * 0.41f, h * 0.63f);
        m_window->addChild(frame, 0);
    }
    if (engine::LabelTTF* own = engine::LabelTTF::create(JP::TXT_FRIEND_OWN_ID + Player::sharedInstance()->getInvitecode(),
                                                         Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24))) {
        own->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        own->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        own->setAnchorPoint(engine::Vec2(0, 1));
        own->setPosition(w * 0.15f, h * 0.62f);
        m_window->addChild(own, 1);
    }
    // The field needs its background sprite. If either cannot be made, m_editBox stays null and
    // onSearchClick treats the code as empty.
    engine::Scale9Sprite* background = engine::Scale9Sprite::create("bic/misc/window/editboxbg.png");
    m_editBox = background ? engine::EditBox::create(
                                 engine::Size(misc::getScreenRate(300), misc::getScreenRate(50)), background)
                           : nullptr;
    if (m_editBox) {
        m_editBox->setAnchorPoint(engine::Vec2(0.5f, 0));
        m_editBox->setPosition(engine::Vec2(w * 0.5f, h * 0.35f));
        m_editBox->setInputMode(engine::EditBoxInputMode::EMAIL_ADDRESS);
        m_editBox->setReturnType(engine::KeyboardReturnType::DEFAULT);
        m_editBox->setMaxLength(kCodeMaxLength);
        m_editBox->setPlaceHolder(JP::TXT_FRIEND_ID_PLACEHOLDER);
        m_editBox->setFontColor(engine::Color3B(0, 0, 0));
        m_window->addChild(m_editBox, 2);
    }
    if (engine::ControlButton* search = misc::createControlButton("dlc/serch/search_btn.png")) {
        search->setPosition(w * 0.5f, h * 0.15f);
        search->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&FriendSearchLayer::onSearchClick),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        m_window->addChild(search, 3);
    }
    if (engine::ControlButton* close = misc::createControlButton("bic/misc/button/x_btn.png")) {
        close->setPosition(w * 0.95f, h * 0.925f);
        close->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&FriendSearchLayer::onClickClose),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        m_window->addChild(close, 3);
    }
    return true;
}

FriendSearchLayer* FriendSearchLayer::autoVisit() {
    // The request goes out from the scheduled call, not from here, and returning the layer lets
    // this be chained onto create.
    scheduleOnce(engine::schedule_selector(&FriendSearchLayer::onClickAutoVisit), 0.1f);
    return this;
}

void FriendSearchLayer::onSearchClick(engine::Ref*, engine::ControlEvent) {
    // Taking the field out and in again ends its typing.
    if (m_editBox && m_editBox->getParent()) {
        engine::Node* parent = m_editBox->getParent();
        // The parent may hold the last reference, so this one keeps the field alive between
        // removal and re-adding. The removal passes false so that the field is not cleaned up
        // while it is briefly out of the tree.
        m_editBox->retain();
        m_editBox->removeFromParentAndCleanup(false);
        parent->addChild(m_editBox, 2);
        m_editBox->release();
    }
    // Outside the search state, or without a field, the code counts as empty. The check below then
    // stops it, which matters because an empty code is what onClickAutoVisit sends to let the
    // server choose.
    std::string code = m_state == kCreateStateSearch && m_editBox ? m_editBox->getText() : std::string();
    if (code.empty()) {
        okDialog(JP::TXT_FRIEND_CODE_INPUT);
        return;
    }
    // While another request is out the press is dropped without a message, and the player can
    // press again.
    if (NetworkManager::sharedInstance()->isRequest()) return;
    ApiManager::sharedInstance()->getPlayerProfile(code, this, engine::callfunc_selector(&FriendSearchLayer::searchComplete));
    LightLoadingLayer::show(true, nullptr);
}

void FriendSearchLayer::onClickClose(engine::Ref*, engine::ControlEvent) { removeFromParentAndCleanup(true); }

void FriendSearchLayer::onClickAutoVisit(float) {
    if (NetworkManager::sharedInstance()->isRequest()) return;
    ApiManager::sharedInstance()->getPlayerProfile(std::string(), this,
                                                   engine::callfunc_selector(&FriendSearchLayer::searchComplete));
    LightLoadingLayer::show(true, nullptr);
}

void FriendSearchLayer::searchComplete() {
    LightLoadingLayer::hide();
    ApiManager* api = ApiManager::sharedInstance();
    std::string error = api->getGetPlayerProfileErrorMessage();
    // Needs both an empty error text and a profile. On success visitBase replaces the scene;
    // otherwise this layer stays, so another code can be tried.
    if (error.empty() && api->getGetPlayerProfileResponse()) {
        FriendRoad::visitBase(api->getGetPlayerProfileResponse());
        return;
    }
    okDialog(error);
}
