/*
 * Shows one text from the database in a scrolling view until the player closes it. init stacks the
 * background, window, text, scroll bar and close button; onEnter registers onClose for the back
 * key, and onExit withdraws it and cuts the scroll view's link to this layer. The button and the
 * back key both end in onClose.
 */
#include "Shop/SpecifiedCommercialTransactionsLayer.h"

#include "Data/SQLiteManager.h"
#include "Data/RecordValues.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/BackKeyLayer.h"
#include "Misc/ScrollBar.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

SpecifiedCommercialTransactionsLayer* SpecifiedCommercialTransactionsLayer::create() {
    auto* layer = new SpecifiedCommercialTransactionsLayer();
    // A layer that fails is deleted directly because it is not in the autorelease pool yet. One
    // that succeeds is autoreleased, so the caller has to retain it or add it to a parent.
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

std::string SpecifiedCommercialTransactionsLayer::noticeText() {
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from commondescriptions where id == 2");
    return RecordValues::textOf(row, "summary");
}

bool SpecifiedCommercialTransactionsLayer::init() {
    if (!engine::Layer::init()) return false;
    m_scrollCounter = 0;
    // Only a failing base init makes init fail. A part that cannot be created, such as a missing
    // window image, is left out and the rest is still built.
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);
    if (engine::Sprite* window = engine::Sprite::create("dlc/purchase/law_window.png")) {
        window->setPosition(misc::getScreenXY(480, 340));
        addChild(window, 0);
    }
    float size = misc::getScreenRate(misc::getDeviceType() == 2 ? 10 : 12);
    engine::Size box(misc::getScreenWD(0.8f), misc::getScreenHT(0.6f));
    m_label = ZVLabel::create(noticeText(), size);
    if (m_label) {
        m_label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
        m_label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        m_label->setDimensions(engine::Size(misc::getScreenRate(16) * 45, 0));
        // Only the width is replaced, 48 units against the 45 used for wrapping. The height is
        // read back after setDimensions, and the scroll view later takes this size as its content
        // size.
        m_label->setContentSize(engine::Size(misc::getScreenRate(16) * 48, m_label->getContentSize().height));
        m_label->setColor(engine::Color3B(255, 255, 255));
        m_label->setAnchorPoint(engine::Vec2(0, 0));
    }
    m_scrollView = engine::ScrollView::create(box, m_label);
    if (m_scrollView) {
        if (m_label) m_scrollView->setContentSize(m_label->getContentSize());
        m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
        // Set after the content size, on which the minimum offset depends, and before the
        // delegate, so this first move neither counts towards the tick sound nor refreshes the
        // bar.
        m_scrollView->setContentOffset(m_scrollView->minContainerOffset(), false);
        // Subtracting half the box turns the wanted centre into the corner the view is placed by.
        m_scrollView->setPosition(engine::Vec2(misc::getScreenWD(0.5f) - box.width / 2,
                                               misc::getScreenHT(0.53f) - box.height / 2));
        m_scrollView->setDelegate(this);
        m_scrollView->setTouchPriority(kTouchPriority);
        addChild(m_scrollView, 2);
        m_scrollBar = ScrollBar::create(m_scrollView, 1);
        if (m_scrollBar) {
            m_scrollBar->setZOrder(5);
            m_scrollBar->Refresh();
        }
    }
    if (engine::ControlButton* close = misc::createControlButton("bic/misc/button/close_btn.png")) {
        close->setPosition(misc::getScreenXY(480, 105));
        close->setTouchPriority(kTouchPriority);
        close->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&SpecifiedCommercialTransactionsLayer::onPushedClose),
            engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(close, 5);
    }
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    return true;
}

void SpecifiedCommercialTransactionsLayer::scrollViewDidScroll(engine::ScrollView*) {
    ++m_scrollCounter;
    // Every fourth scroll callback plays the tick: the counter reaches 4, sounds and starts again
    // from 0.
    if (m_scrollCounter > 3) {
        misc::playSe(kTickSe);
        m_scrollCounter = 0;
    }
    if (m_scrollBar) m_scrollBar->Refresh();
}

void SpecifiedCommercialTransactionsLayer::onClose() {
    misc::playSe(9001);
    // Comes last because removal may free the layer, after which no member may be touched.
    removeFromParentAndCleanup(true);
}

void SpecifiedCommercialTransactionsLayer::onEnter() {
    engine::Layer::onEnter();
    // The back key closes the notice alone, not the shop menu under it.
    if (BackKeyLayer* keys = BackKeyLayer::instanceFor(this))
        keys->pushDelegate(this, engine::callfunc_selector(&SpecifiedCommercialTransactionsLayer::onClose), __FILE__, __LINE__);
}

void SpecifiedCommercialTransactionsLayer::onExit() {
    if (BackKeyLayer* keys = BackKeyLayer::instanceFor(this, false)) keys->removeDelegatesOf(this);
    setTouchEnabled(false);
    // The view holds a pointer to this layer as its delegate and may outlive it if retained
    // elsewhere.
    if (m_scrollView) m_scrollView->setDelegate(nullptr);
    engine::Layer::onExit();
}
