/*
 * Fetches the friend data and then drives a tabbed menu whose window is rebuilt on each selection.
 * The layer starts with a loading display and no tabs: init requests the friend data, its answer
 * requests the visitor log, and that second answer builds the tabs and makes the first selection.
 * Taps on tabs, the two buttons and the end of the tutorial go through onTouchedIcon to
 * updateBodyLayer, which replaces the window. The tag of the chosen child decides the body, and a
 * static field carries the last tab over to the next menu.
 */
#include "Friend/FriendMenuScene.h"

#include <cstdio>

#include "Data/FriendManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Friend/FriendCaseListLayer.h"
#include "Friend/FriendGreetingScrollView.h"
#include "Friend/FriendSearchLayer.h"
#include "Friend/FriendTexts.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkTexts.h"
#include "Platform/Constants.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

namespace {

// Index i here and in kTabKeys belongs to tag kTagFriends + i, so both orders must follow the Tag
// enum: index 3 is the greetings tab with tag 6.
const char* const kTabPictures[FriendMenuLayer::kTabCount] = {
    "dlc/friend/friendList_tab.png", "dlc/friend/requesting_tab.png", "dlc/friend/accept_tab.png",
    "dlc/friend/hello_tab.png", "dlc/friend/visit_history.png"};
const char* const kTabKeys[FriendMenuLayer::kTabCount] = {"Friend_List", "Friend_Requesting", "Friend_Accept",
                                                          "Friend_Message", "Friend_History"};

void okDialog(const std::string& text) {
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr, nullptr,
                            nullptr);
}

// A null list counts as zero, so callers need no check of their own.
int countOf(engine::Array* list) { return list ? static_cast<int>(list->count()) : 0; }

}  // namespace

// Belongs to no instance, so a menu built later in the same run finds it; it is not written to the
// user settings.
int FriendMenuLayer::m_cachedLastTouchedIcon = FriendMenuLayer::kTagFriends;

FriendMenuScene* FriendMenuScene::create() {
    return misc::holdLayer(new FriendMenuScene(), kLayerTag, &FriendMenuLayer::create);
}

// Null when no child carries the tag or the child is of another class.
FriendMenuLayer* FriendMenuScene::getLayer() const { return dynamic_cast<FriendMenuLayer*>(getChildByTag(kLayerTag)); }

FriendMenuLayer* FriendMenuLayer::create() {
    auto* layer = new FriendMenuLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FriendMenuLayer::init() {
    if (!engine::Layer::init()) return false;
    // Earlier registrations are cleared first; doing this later would also drop the close method
    // registered next.
    TutorialLayer::unregisterAllNodes();
    TutorialLayer::registerMethod("close", this, engine::callfunc_selector(&FriendMenuLayer::onCompleteTutoria));
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_FRIEND_TITLE,
                                                              kButtonTypeNone, kCurrentSceneNone))
        addChild(header, 10);
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);

    FriendManager* friends = FriendManager::sharedInstance();
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // Stores friends plus received requests as the manager holds them before the fetch below: 10
    // friends and 2 requests give 12. Sent requests are not counted.
    settings->setIntegerForKey(kFriendCountKey, countOf(friends->getFriendListAsCcarray(kFriendStatusRequestReceived)) +
                                                    countOf(friends->getFriendListAsCcarray(kFriendStatusFriend)));
    settings->flush();
    settings->setIntegerForKey(kLastMessageTimeKey, 1);
    settings->flush();

    // Touches are not enabled here, since there is nothing to select until the answers have come
    // and the tabs exist.
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->getAddFriendsData(this,
                                                    engine::callfunc_selector(&FriendMenuLayer::onRespondGetAddFriendsData),
                                                    engine::callfunc_selector(&FriendMenuLayer::onReGetAddFriendsData));
    return true;
}

void FriendMenuLayer::onExit() {
    // Balances the retain in buildTabs. Clearing the list afterwards keeps a second exit from
    // releasing the tabs again.
    for (engine::Sprite* tab : m_tabs) tab->release();
    m_tabs.clear();
    engine::Layer::onExit();
}

void FriendMenuLayer::onRespondGetAddFriendsData() {
    // The loading display stays up across both requests and comes down in the answer to this one.
    ApiManager::sharedInstance()->getVisitorLog(this, engine::callfunc_selector(&FriendMenuLayer::onRespondGetVisitorLog));
}

// The other callback of the friend data request. It ends the loading display without asking for
// the visitor log or building tabs; while m_tabs is empty, ccTouchBegan claims no touch.
void FriendMenuLayer::onReGetAddFriendsData() {
    LightLoadingLayer::hide();
    setTouchEnabled(true);
}

void FriendMenuLayer::onRespondGetVisitorLog() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getGetVsitorLogErrorMessage();
    // An error is reported but does not stop the menu: the tabs are built either way.
    if (!error.empty()) okDialog(error);
    buildTabs();
    setTouchEnabled(true);
    // updateBodyLayer never stores the search tag, but the field is public; if it was set to that
    // elsewhere, the menu opens on the friends tab instead.
    if (m_cachedLastTouchedIcon == kTagSearch) m_cachedLastTouchedIcon = kTagFriends;
    onTouchedIcon(m_cachedLastTouchedIcon);
    TutorialLayer::show(kPassiveTipsFriend);
}

void FriendMenuLayer::buildTabs() {
    // Keeps a repeated answer from adding the tabs twice.
    if (!m_tabs.empty()) return;
    for (int i = 0; i < kTabCount; ++i) {
        engine::Sprite* tab = engine::Sprite::create(kTabPictures[i]);
        // A missing picture leaves a gap in the row and does not shift the others, because
        // position and tag come from i and not from the size of m_tabs.
        if (!tab) continue;
        tab->setAnchorPoint(engine::Vec2(0, 0));
        // The left edges fall at 44, 192, 340, 488 and 636 before conversion to the screen.
        tab->setPosition(misc::getScreenXY(44.0f + 148.0f * i, 493));
        addChild(tab, 1, kTagFriends + i);
        // m_tabs has its own reference, so its pointers stay valid even if a tab is taken off the
        // layer; onExit gives it back.
        tab->retain();
        m_tabs.push_back(tab);
        TutorialLayer::registerNode(kTabKeys[i], tab);
    }
}

bool FriendMenuLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    engine::Sprite* chosen = nullptr;
    // The tabs' bounding boxes are in this layer's coordinates, so the touch is converted before
    // the comparison.
    engine::Vec2 at = convertToNodeSpace(touch->getLocation());
    for (engine::Sprite* tab : m_tabs) {
        if (!tab->isVisible() || !tab->boundingBox().containsPoint(at)) continue;
        misc::playSe(kTapSe);
        // The loop goes on after a hit, so where two tabs overlap the later one is chosen.
        chosen = tab;
    }
    if (!chosen) return false;
    onTouchedIcon(chosen);
    return true;
}

void FriendMenuLayer::onTouchedIcon(int tag) {
    // A tag without a child is ignored, as happens when a tab's picture could not be loaded.
    if (engine::Node* icon = getChildByTag(tag)) onTouchedIcon(icon);
}

void FriendMenuLayer::onTouchedIcon(engine::Node* icon) {
    if (!icon) return;
    // When the icon is one of the two buttons no tab matches, so all of them go back to white.
    for (engine::Sprite* tab : m_tabs)
        tab->setColor(tab == icon ? engine::Color3B(150, 150, 150) : engine::Color3B(255, 255, 255));
    updateBodyLayer(icon);
}

engine::Node* FriendMenuLayer::getBody() const {
    engine::Node* window = getWindow();
    return window ? window->getChildByTag(kBodyTag) : nullptr;
}

void FriendMenuLayer::showCaption(engine::Node* window, const std::string& text) {
    engine::LabelTTF* caption =
        engine::LabelTTF::create(text, Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(24));
    if (!caption) return;
    caption->setColor(engine::Color3B(255, 255, 255));
    caption->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
    // Anchored at the top left, so a longer text grows to the right and down from the same point.
    caption->setAnchorPoint(engine::Vec2(0, 1));
    caption->setPosition(misc::getScreenXyIgnoredBorder(20, 390));
    window->addChild(caption, 2, kCaptionTag);
}

void FriendMenuLayer::updateBodyLayer(engine::Node* icon) {
    int tag = icon ? icon->getTag() : 0;
    // Takes the old body and caption along, as both are children of the window.
    removeChildByTag(kTagWindow);
    engine::Sprite* window = engine::Sprite::create("dlc/friend/window.png");
    // An empty sprite takes the place of a missing picture, so that body and caption still have a
    // parent.
    if (!window) window = engine::Sprite::create();
    window->setAnchorPoint(engine::Vec2(0, 0));
    window->setPosition(misc::getScreenXY(0, 105));
    addChild(window, 0, kTagWindow);
    // Only the five tabs are remembered: tag 6 is kept as 6, while the visit button's 11 is stored
    // as 3. m_shownTag keeps the tag as it came.
    m_cachedLastTouchedIcon = tag >= kTagFriends && tag <= kTagVisitors ? tag : kTagFriends;
    m_shownTag = tag;

    // The two buttons stay once made (one of them may be the sender of this call).
    engine::ControlButton* visit = getChildByTag(kTagVisit) ? nullptr : misc::createControlButton("dlc/friend/visit_btn.png");
    // Null means that the button is already there or could not be made; in the second case the
    // next selection tries again.
    if (visit) {
        visit->setPosition(misc::getScreenXY(480, 605));
        visit->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&FriendMenuLayer::onPushedVisit),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(visit, 0, kTagVisit);
        TutorialLayer::registerNode("Friend_Visit", visit);
    }
    engine::ControlButton* search =
        getChildByTag(kTagSearch) ? nullptr : misc::createControlButton("dlc/friend/search_btn.png");
    if (search) {
        search->setPosition(misc::getScreenXY(345, 605));
        search->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&FriendMenuLayer::onPushedSearch),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(search, 1, kTagSearch);
        TutorialLayer::registerNode("Friend_Search", search);
    }

    engine::Node* body = nullptr;
    FriendManager* friends = FriendManager::sharedInstance();
    char text[128];
    switch (tag) {
        case kTagFriends:
            body = FriendCaseListLayer::create(kFriendCaseListFriend);
            // The text comes from a format string, and snprintf cuts the result to 127 bytes plus
            // the terminator if it is longer.
            std::snprintf(text, sizeof text, JP::TXT_FRIEND_COUNT,
                          countOf(friends->getFriendListAsCcarray(kFriendStatusFriend)),
                          Player::sharedInstance()->getFriendCountLimit());
            showCaption(window, text);
            break;
        case kTagRequesting:
            body = FriendCaseListLayer::create(kFriendCaseListRequesting);
            std::snprintf(text, sizeof text, JP::TXT_FRIEND_REQUESTING_COUNT,
                          countOf(friends->getFriendListAsCcarray(kFriendStatusRequestSent)));
            showCaption(window, text);
            break;
        case kTagAccept: body = FriendCaseListLayer::create(kFriendCaseListAccept); break;
        case kTagGreetings:
            // With a result at hand the greetings are shown at once. Otherwise the window stays
            // empty until onRespondGetMessage selects this tab again, which then takes the first
            // branch.
            if (ApiManager::sharedInstance()->getGetMessageResult()) {
                body = FriendGreetingScrollView::create(nullptr);
            } else {
                LightLoadingLayer::show(true, nullptr);
                ApiManager::sharedInstance()->getMessage(this,
                                                         engine::callfunc_selector(&FriendMenuLayer::onRespondGetMessage));
            }
            break;
        case kTagVisitors: body = FriendCaseListLayer::create(kFriendCaseListVisitor); break;
        case kTagSearch: body = FriendSearchLayer::create(FriendSearchLayer::kCreateStateSearch); break;
        case kTagSearchHits:
            body = FriendCaseListLayer::create(kFriendCaseListSearch);
            showCaption(window, JP::TXT_FRIEND_HITS);
            break;
        case kTagVisit:
            // The body is whatever autoVisit returns; null leaves the window empty.
            if (FriendSearchLayer* visit = FriendSearchLayer::create(FriendSearchLayer::kCreateStateAutoVisit))
                body = visit->autoVisit();
            break;
        default: break;
    }
    if (body) {
        body->setPosition(misc::getScreenXyIgnoredBorder(16, 12));
        window->addChild(body, 1, kBodyTag);
    }
}

void FriendMenuLayer::onRespondGetMessage() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getGetMessageErrorMessage();
    // A missing result counts as a failure even without an error text. Selecting the tab in that
    // state would send the request again, so a lasting failure would repeat without end.
    if (!error.empty() || !ApiManager::sharedInstance()->getGetMessageResult()) {
        okDialog(error.empty() ? std::string(JP::TXT_CONST_NETWORK_FAILED) : error);
        return;
    }
    onTouchedIcon(kTagGreetings);
}

void FriendMenuLayer::onPushedVisit(engine::Ref*, engine::ControlEvent) {
    onTouchedIcon(kTagVisit);
    misc::playSe(kTapSe);
}

void FriendMenuLayer::onPushedSearch(engine::Ref*, engine::ControlEvent) {
    onTouchedIcon(kTagSearch);
    misc::playSe(kTapSe);
    // Sent after the selection, so the window has already been rebuilt when the tutorial hears of
    // the tap.
    TutorialLayer::sendEvent("on_pushed_Friend_Search");
}

// Registered in init under the name close; puts the menu back on the friends tab.
void FriendMenuLayer::onCompleteTutoria() { onTouchedIcon(kTagFriends); }

void FriendMenuLayer::onSearchComplete() { onTouchedIcon(kTagSearchHits); }
