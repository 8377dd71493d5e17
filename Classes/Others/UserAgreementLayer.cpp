/*
 * Builds the terms popup in init(): the text comes from the database, is cut into two labels, and
 * both are stacked in one container shown by a scroll view. Whether the tutorial is present is
 * asked once, there, and decides between two answer buttons and one close button with back key
 * support. The button handlers take the popup off its parent, except when agreeing fails the deck
 * check. Tutorial events go out only after that removal. onExit() ends touch handling and undoes
 * the back key and scroll registrations.
 */
#include "Others/UserAgreementLayer.h"

#include "Data/Deck.h"
#include "Data/DeckManager.h"
#include "Data/SQLiteManager.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/ScrollBar.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Tutorial/TutorialLayer.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr const char* kNoUnitsText =
    "エラー: チュートリアルに必要なユニットが存在しません。端末からアプリを削除し、再度インストールしてください。";
}

// The reference from new is handed to the autorelease pool on success, so the caller must add the
// layer to a parent or retain it. When init() fails the layer is deleted here and the caller gets
// null.
UserAgreementLayer* UserAgreementLayer::create() {
    auto* layer = new UserAgreementLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// A missing row gives an empty string, so the popup still opens, just without text.
std::string UserAgreementLayer::termsText() {
    engine::Dictionary* row = SQLiteManager::sharedInstance()->selectSingleRow("select * from commondescriptions where id == 1");
    return row ? row->valueForKey("summary")->getString() : std::string();
}

// Counts bytes, not characters. With 1000 bytes the cut starts at 500 + 190 = 690; with 300 it
// would be 340, past the end, so the first part takes everything. Texts of up to 380 bytes are
// therefore not split.
std::pair<std::string, std::string> UserAgreementLayer::splitText(const std::string& text) {
    size_t n = text.size() / 2 + kSplitOffset;
    if (n >= text.size()) return {text, std::string()};
    while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
    // UTF-8 continuation bytes have the form 10xxxxxx, and the loop has stepped over them. A cut
    // that fell on the second byte of a three-byte kana has moved on by two, so neither label gets
    // a broken character.
    return {text.substr(0, n), text.substr(n)};
}

bool UserAgreementLayer::init() {
    if (!engine::Layer::init()) return false;
    m_scrollCounter = 0;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    if (engine::Sprite* window = engine::Sprite::create("bic/agreement/window.png")) {
        window->setPosition(misc::getScreenXY(480, 340));
        addChild(window, 0);
    }
    std::pair<std::string, std::string> parts = splitText(termsText());
    float size = misc::getScreenRate(misc::getDeviceType() == 2 ? 7 : 14);
    auto makeLabel = [&](const std::string& text) {
        ZVLabel* label = ZVLabel::create(text, size);
        if (!label) return label;
        label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        label->setColor(engine::Color3B(255, 255, 255));
        label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        // Only the wrapping width is fixed; height 0 leaves the height to the text. The content
        // size set next keeps that measured height and widens the box from 45 to 48 units.
        label->setDimensions(engine::Size(misc::getScreenRate(16) * 45, 0));
        label->setContentSize(engine::Size(misc::getScreenRate(16) * 48, label->getContentSize().height));
        label->setAnchorPoint(engine::Vec2(0.5f, 1));
        return label;
    };
    m_first = makeLabel(parts.first);
    m_second = makeLabel(parts.second);
    // A label that could not be made counts as height 0, so the other one still fits the container
    // exactly. With heights 900 and 700 the container is 1600 high: the first label hangs from
    // 1600 down to 700, where the second begins.
    float h1 = m_first ? m_first->getContentSize().height : 0, h2 = m_second ? m_second->getContentSize().height : 0;
    engine::Size box(misc::getScreenWD(0.8f), misc::getScreenHT(0.6f));
    engine::Node* content = engine::Node::create();
    content->setContentSize(engine::Size(box.width, h1 + h2));
    // Anchored at their tops: the first stands above the second.
    if (m_first) {
        m_first->setPosition(box.width * 0.5f, h1 + h2);
        content->addChild(m_first);
    }
    if (m_second) {
        m_second->setPosition(box.width * 0.5f, h2);
        content->addChild(m_second);
    }
    m_scrollView = engine::ScrollView::create(box, content);
    if (m_scrollView) {
        m_scrollView->setContentSize(content->getContentSize());
        m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
        // Y grows upward, so offset 0 would show the end of the text. The minimum offset lines up
        // the tops instead: 1600 of content in a view 600 high gives -1000.
        m_scrollView->setContentOffset(m_scrollView->minContainerOffset(), false);
        m_scrollView->setPosition(engine::Vec2(misc::getScreenWD(0.5f) - box.width / 2, misc::getScreenHT(0.53f) - box.height / 2));
        // Set after the starting offset, so that first placement does not reach
        // scrollViewDidScroll() and count towards a tick.
        m_scrollView->setDelegate(this);
        m_scrollView->setTouchPriority(m_touchPriority);
        addChild(m_scrollView, 2);
        m_scrollBar = ScrollBar::create(m_scrollView, 1);
        if (m_scrollBar) m_scrollBar->setZOrder(5);
    }
    auto button = [&](const char* picture, float x, engine::SEL_CCControlHandler action) -> engine::ControlButton* {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return nullptr;
        b->setPosition(misc::getScreenXY(x, 105));
        b->setTouchPriority(m_touchPriority);
        b->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(b, 5);
        return b;
    };
    // With the tutorial present m_close stays null and m_backKeyToken stays 0, so users of
    // getCloseButton() must allow for null and onExit() has no back key entry to remove.
    if (TutorialLayer::isFound()) {
        button("bic/agreement/agree.png", 680, engine::cccontrol_selector(&UserAgreementLayer::onAgree));
        button("bic/agreement/disagree.png", 280, engine::cccontrol_selector(&UserAgreementLayer::onDisAgree));
    } else {
        m_close = button("bic/misc/button/close_btn.png", 480, engine::cccontrol_selector(&UserAgreementLayer::onClose));
        if (BackKeyLayer* keys = BackKeyLayer::sharedInstance())
            m_backKeyToken =
                keys->pushDelegate(this, engine::callfunc_selector(&UserAgreementLayer::onBackKey), __FILE__, __LINE__);
    }
    setTouchPriority(m_touchPriority);
    // ccTouchBegan() accepts every touch it is offered, so together with swallowing this keeps
    // touches from layers behind the popup.
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

// Setting the token to 0 keeps a second exit from removing the same entry again. Clearing the
// delegate stops the scroll view from calling a layer that has left the scene.
void UserAgreementLayer::onExit() {
    setTouchEnabled(false);
    if (m_backKeyToken)
        if (BackKeyLayer* keys = BackKeyLayer::existingInstance()) keys->removeDelegate(m_backKeyToken);
    m_backKeyToken = 0;
    if (m_scrollView) m_scrollView->setDelegate(nullptr);
    engine::Layer::onExit();
}

// Plays the tick on every fourth report: counts 1 to 3 are silent, 4 plays and starts over, so 12
// reports give three ticks. The scroll bar is refreshed on each report.
void UserAgreementLayer::scrollViewDidScroll(engine::ScrollView*) {
    ++m_scrollCounter;
    if (m_scrollCounter > 3) {
        misc::playSe(kTickSe);
        m_scrollCounter = 0;
    }
    if (m_scrollBar) m_scrollBar->Refresh();
}

void UserAgreementLayer::onBackKey() { onClose(nullptr, engine::ControlEvent::TOUCH_UP_INSIDE); }

void UserAgreementLayer::onClose(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9001);
    removeFromParentAndCleanup(true);
}

void UserAgreementLayer::onDisAgree(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9001);
    // Leaving the parent may drop the last reference to this layer. The scope holds one until the
    // method returns, so the popup is already off screen, yet still alive, while the tutorial
    // handles the event.
    engine::RetainScope keep(this);
    removeFromParentAndCleanup(true);
    TutorialLayer::sendEvent("no");
}

void UserAgreementLayer::onAgree(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9001);
    DeckManager* decks = DeckManager::sharedInstance();
    Deck* current = decks->getDeck(decks->getCurrentDeckIndex());
    // The current deck needs at least five units. With four, or with no deck, the error dialog
    // appears, the popup stays open and the tutorial gets no event.
    if (current && current->count() > 4) {
        engine::RetainScope keep(this);
        removeFromParentAndCleanup(true);
        TutorialLayer::sendEvent("ok");
        return;
    }
    DialogLayer::showDialog(kNoUnitsText, misc::getScreenXY(480, 320), kDialogLayerTypeOk, nullptr, nullptr, nullptr,
                            nullptr, nullptr);
}
