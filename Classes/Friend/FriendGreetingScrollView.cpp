/*
 * Shows a time-sorted copy of the greetings as a table and carries a reply from button to server.
 * Rows find their message by index in that copy, and the reply button passes the same index on as
 * its tag. A press keeps the chosen message as the reply target while the edit dialog is open;
 * confirming the text posts it to that message's sender. After a successful post the messages are
 * released and the friend menu scene is created anew, whereas an error only opens a dialog and
 * leaves the list as it is.
 */
#include "Friend/FriendGreetingScrollView.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Friend/FriendMenuScene.h"
#include "Friend/FriendTexts.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/DialogLayer/EditBoxDialogLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Network/NetworkManager.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

constexpr int kScrollBarDepth = 5;

// Gives an empty string for null or for anything that is not a dictionary, so callers need no
// check of their own.
std::string textOf(engine::Ref* message, const char* key) {
    auto* d = dynamic_cast<engine::Dictionary*>(message);
    return d ? d->valueForKey(key)->getString() : std::string();
}

// Compares as numbers, not text: "9" comes before "10". Text without leading digits parses to 0
// and so counts as the oldest.
long long timeOf(engine::Ref* message) { return std::strtoll(textOf(message, "created_at").c_str(), nullptr, 10); }

engine::Vec2 design(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

void okDialog(const std::string& text, engine::Ref* target = nullptr, engine::SEL_CallFunc agree = nullptr) {
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeOk, target, agree, nullptr, nullptr,
                            nullptr);
}

}  // namespace

// Rows are 150 high in a view of 370, so about two and a half are visible at once.
FriendGreetingScrollView::FriendGreetingScrollView()
    : TableViewController(engine::Size(misc::getScreenRate(860), misc::getScreenRate(150))) {}

// Also runs when init fails in create, so either pointer may still be null here.
FriendGreetingScrollView::~FriendGreetingScrollView() {
    releaseMessages();
    if (m_replyTarget) m_replyTarget->release();
}

FriendGreetingScrollView* FriendGreetingScrollView::create(engine::Array* messages) {
    auto* view = new FriendGreetingScrollView();
    if (!view->init(messages)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

bool FriendGreetingScrollView::timeSort(engine::Ref* first, engine::Ref* second) {
    // Equal times give false in both directions, as the sort requires of its comparison.
    return timeOf(first) < timeOf(second);
}

bool FriendGreetingScrollView::init(engine::Array* messages) {
    if (!engine::Layer::init()) return false;
    // The stored result may be null as well; the view then starts with an empty list.
    if (!messages) messages = ApiManager::sharedInstance()->getGetMessageResult();
    std::vector<engine::Ref*> sorted;
    // Entries that are not dictionaries are dropped, so each remaining row has keys to read.
    // Sorting this separate vector leaves the order of the caller's array alone.
    if (messages)
        for (unsigned i = 0; i < messages->count(); ++i)
            if (dynamic_cast<engine::Dictionary*>(messages->objectAtIndex(i))) sorted.push_back(messages->objectAtIndex(i));
    // The stable sort keeps messages with the same second in the order they were given.
    std::stable_sort(sorted.begin(), sorted.end(), &FriendGreetingScrollView::timeSort);
    m_messages = engine::Array::create();
    for (engine::Ref* m : sorted) m_messages->addObject(m);
    // Balances the release in releaseMessages; without it the new array would be gone once the
    // autorelease pool is drained.
    m_messages->retain();

    TablePlace place;
    place.viewSize = engine::Size(misc::getScreenRate(890), misc::getScreenRate(370));
    place.position = design(27, 0);
    // Row 0 (the oldest) at the bottom: the newest message is at the top.
    place.fillOrder = engine::TableViewVerticalFillOrder::BOTTOM_UP;
    place.scrollBarZ = kScrollBarDepth;
    m_table = attachTable(this, place);
    return m_table != nullptr;
}

// Clearing the pointer prevents a second release from the destructor and makes the table callbacks
// report no rows and build blank cells.
void FriendGreetingScrollView::releaseMessages() {
    if (m_messages) m_messages->release();
    m_messages = nullptr;
}

void FriendGreetingScrollView::onExit() {
    detachTable(m_table);
    engine::Layer::onExit();
}

unsigned FriendGreetingScrollView::numberOfCellsInTableView(engine::TableView*) {
    return m_messages ? m_messages->count() : 0;
}

// Reuses a cell when the table offers one. Everything drawn for a message hangs under one node
// tagged kRowTag, so removing that node clears the previous message completely; content added
// directly to the cell would survive into the next row.
engine::TableViewCell* FriendGreetingScrollView::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    if (cell)
        cell->removeChildByTag(kRowTag, true);
    else
        cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    engine::Node* row = engine::Node::create();
    cell->addChild(row, 0, kRowTag);
    if (!m_messages || idx >= m_messages->count()) return cell;
    engine::Ref* message = m_messages->objectAtIndex(idx);
    // Decides the side for the whole row: the player's own messages use the second x of each pair
    // below, for example 112 + 175 = 287 for the balloon, and get no reply button.
    bool mine = textOf(message, "from_player_id") == Player::sharedInstance()->getUserId();

    if (engine::Sprite* balloon = engine::Sprite::create("dlc/friend/message_ballon.png")) {
        balloon->setAnchorPoint(engine::Vec2(0, 0));
        balloon->setPosition(design(mine ? 112 + 175 : 112, 26));
        balloon->setFlipX(mine);
        row->addChild(balloon, 0);
    }
    if (ZVLabel* text = ZVLabel::create(textOf(message, "summary"), misc::getScreenRate(20))) {
        // Anchored at its top left corner, so a longer text grows downwards from y 100 and the
        // first line stays in place.
        text->setAnchorPoint(engine::Vec2(0, 1));
        text->setDimensions(engine::Size(misc::getScreenRate(420), 0));
        text->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        text->setVerticalAlignment(engine::TextVAlignment::TOP);
        text->setPosition(design(mine ? 140 + 170 : 140, 100));
        row->addChild(text, 2);
    }
    if (ZVLabel* name = ZVLabel::create(textOf(message, "name"), misc::getScreenRate(16))) {
        name->setAnchorPoint(engine::Vec2(0, 0));
        name->setPosition(design(mine ? 160 + 380 : 160, 125));
        row->addChild(name, 2);
    }
    if (ZVLabel* time = ZVLabel::create(Utilities::convertToLocalTime(static_cast<std::time_t>(timeOf(message))),
                                        misc::getScreenRate(16))) {
        // Own messages are anchored on the right, so the text ends at 835 whatever its width; the
        // others start at 35.
        time->setAnchorPoint(engine::Vec2(mine ? 1.0f : 0.0f, 0));
        time->setPosition(design(mine ? 35 + 800 : 35, 120));
        row->addChild(time, 2);
    }
    int card = std::atoi(textOf(message, "leader_card_id").c_str());
    if (engine::Sprite* unit = misc::createThingThumbnail(card, "FrameCard")) {
        unit->setAnchorPoint(engine::Vec2(0, 0));
        const engine::Size& s = unit->getContentSize();
        // Width and height are scaled separately to fill a square of 73, so a picture 146 wide
        // gets half of the screen rate as its x scale. The check avoids dividing by zero for an
        // empty picture.
        if (s.width > 0 && s.height > 0) {
            unit->setScaleX(misc::getScreenRate(73) / s.width);
            unit->setScaleY(misc::getScreenRate(73) / s.height);
        }
        unit->setPosition(design(mine ? 33 + 726 : 33, 43));
        row->addChild(unit, 1);
    }
    if (!mine) {
        if (engine::ControlButton* reply = misc::createControlButton("bic/misc/button/sub_btn.png", "返信する",
                                                                     misc::getScreenRate(20),
                                                                     engine::Color3B(255, 255, 255))) {
            reply->setPosition(design(700, 70));
            // The tag is the index into m_messages that onPushedReply reads back, so the array
            // must not be reordered while rows are on screen.
            reply->setTag(static_cast<int>(idx));
            reply->addTargetWithActionForControlEvents(
                this, engine::cccontrol_selector(&FriendGreetingScrollView::onPushedReply),
                engine::ControlEvent::TOUCH_UP_INSIDE);
            row->addChild(reply, 3, static_cast<int>(idx));
        }
    }
    return cell;
}

void FriendGreetingScrollView::scrollViewDidScroll(engine::ScrollView* view) {
    TableViewController::scrollViewDidScroll(view);
}

// Looks the message up by the button's tag and ignores the press if the tag no longer fits the
// array, for instance after releaseMessages.
void FriendGreetingScrollView::onPushedReply(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button || !m_messages) return;
    int row = button->getTag();
    if (row < 0 || row >= static_cast<int>(m_messages->count())) return;
    auto* message = dynamic_cast<engine::Dictionary*>(m_messages->objectAtIndex(static_cast<unsigned>(row)));
    if (!message) return;
    // The new target is retained before the old one is released, so choosing the same message
    // twice never drops the reference in between. The target stays set if the dialog is closed
    // without sending.
    message->retain();
    if (m_replyTarget) m_replyTarget->release();
    m_replyTarget = message;
    if (EditBoxDialogLayer* dialog = EditBoxDialogLayer::showEditBoxDialog(
            "", misc::getScreenXY(480, 320), kDialogLayerTypeEditSend, this,
            engine::callfuncO_selector(&FriendGreetingScrollView::onPushedReplyOk), nullptr, nullptr,
            engine::String::create(JP::TXT_FRIEND_REPLY_INPUT), engine::String::create(kReplyWindow)))
        dialog->setMaxLength(kReplyMaxLength);
}

void FriendGreetingScrollView::onPushedReplyOk(engine::Ref* text) {
    auto* typed = dynamic_cast<engine::String*>(text);
    // An empty text ends the reply without a request or a message to the player.
    if (!typed || typed->getString().empty() || !m_replyTarget) return;
    // Checked before the overlay is shown: returning after it would leave the overlay up, as only
    // onRespondSendMessage hides it.
    if (NetworkManager::sharedInstance()->isRequest()) return;
    LightLoadingLayer::show(true, nullptr);
    ApiManager::sharedInstance()->postMessage(m_replyTarget->valueForKey("from_player_id")->getString(),
                                              typed->getString(), this,
                                              engine::callfunc_selector(&FriendGreetingScrollView::onRespondSendMessage));
}

// Runs for success and failure alike, so the overlay is hidden first. An empty error text means
// the greeting was posted.
void FriendGreetingScrollView::onRespondSendMessage() {
    LightLoadingLayer::hide();
    std::string error = ApiManager::sharedInstance()->getPostMessageErrorMessage();
    if (!error.empty()) {
        okDialog(error);
        return;
    }
    okDialog(JP::TXT_FRIEND_REPLIED, this, engine::callfunc_selector(&FriendGreetingScrollView::onRespondSendMessageOk));
}

// The stored result is released along with the view's own array, because init falls back on it
// when it is given no messages.
void FriendGreetingScrollView::onRespondSendMessageOk() {
    releaseMessages();
    ApiManager::sharedInstance()->releaseGetMessageResult();
    SceneRoad::replaceScene(FriendMenuScene::create());
}
