/*
 * Builds a modal list of picture buttons in a scroll view and turns a tap on one into an index for
 * the opener. init asks the subclass for the titles, sizes the column, fills it and then wraps it
 * in the view. The buttons are plain sprites, so the layer tests touches itself: began arms a tap,
 * moved disarms it, and ended looks the button up and passes it to onClick. The index travels in
 * the button's tag, and either kind of click ends with the popup leaving its parent.
 */
#include "Misc/SortLayer.h"

#include "Misc/ScrollBar.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "engine/scene/Touch.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"
#include "engine/ui/ControlButton.h"

namespace {
constexpr const char* kBackdrop = "bic/dialog/popupbg.png";
constexpr const char* kWindow = "dlc/menu/OptionSortLayer/bg_selectingSortWindow.png";
constexpr const char* kButtonPicture = "dlc/menu/OptionSortLayer/button_sort_category.png";
constexpr const char* kClosePicture = "bic/misc/button/close_btn.png";
}  // namespace

SortLayer::SortLayer() = default;

SortLayer::SortLayer(int count, const char* const* titles) {
    for (int i = 0; i < count && titles; ++i)
        if (titles[i]) m_titles.emplace_back(titles[i]);
}

SortLayer::~SortLayer() = default;

void SortLayer::setSortTarget(SortedInterface* target) {
    m_sortTarget = target;
    // A target that is not also an engine object leaves this reference empty, and getSortTarget
    // then answers null for it.
    m_sortTargetObject.reset(dynamic_cast<engine::Ref*>(target));
}

// The raw pointer is handed out only while the weak reference still finds the object, so a
// destroyed opener yields null.
SortedInterface* SortLayer::getSortTarget() const { return m_sortTargetObject.get() ? m_sortTarget : nullptr; }

bool SortLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Vec2 centre(misc::getScreenWD(0.5f), misc::getScreenHT(0.5f));
    if (engine::Sprite* backdrop = engine::Sprite::create(kBackdrop)) {
        backdrop->setPosition(centre);
        addChild(backdrop, 0);
    }
    engine::Node* window = engine::Sprite::create(kWindow);
    if (!window) {
        window = engine::Node::create();
        window->setContentSize(engine::Size(misc::getScreenRate(560), misc::getScreenRate(560)));
        // Centred like the sprite it replaces, so the same position suits both.
        window->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    }
    window->setPosition(centre);
    addChild(window, 1);
    engine::Size windowSize = window->getContentSize();

    float gap = misc::getScreenYIgnoredBorder(7);
    float buttonHeight = 0;
    // Made only to measure the picture: the column's height must be known before its buttons are
    // placed.
    if (engine::Sprite* probe = engine::Sprite::create(kButtonPicture)) buttonHeight = probe->getContentSize().height;
    float columnWidth = windowSize.width * 0.935f;

    // Must come before the column is sized and filled. The height comes from m_buttonCount but the
    // buttons come from m_titles, so the subclass has to leave the two in agreement here. With 60
    // high buttons, a gap of 7 and 13 titles the column is 871 high.
    CreateButtonTitle();
    engine::Layer* column = engine::Layer::create();
    column->setContentSize(engine::Size(columnWidth, (buttonHeight + gap) * static_cast<float>(m_buttonCount)));
    AddButtonIntoScrollLayer(column, gap);

    m_scrollView = engine::ScrollView::create(engine::Size(columnWidth, windowSize.height * 0.665f), column);
    if (m_scrollView) {
        m_scrollView->setPosition(engine::Vec2((windowSize.width - columnWidth) * 0.5f, windowSize.height * 0.176f));
        m_scrollView->setDirection(engine::ScrollViewDirection::VERTICAL);
        // Opens the list at the column's top, where the first title is; y grows upwards, so offset
        // 0 would show the bottom.
        m_scrollView->setContentOffset(m_scrollView->minContainerOffset(), false);
        m_scrollView->setTouchPriority(kTouchPriority);
        m_scrollView->setDelegate(this);
        window->addChild(m_scrollView, 1);
        m_scrollBar = ScrollBar::create(m_scrollView, 1);
        if (m_scrollBar) m_scrollBar->Refresh();  // in the view, where it placed itself
    }
    if (engine::ControlButton* close = misc::createControlButton(kClosePicture)) {
        close->addTargetWithActionForControlEvents(this, cccontrol_selector(&SortLayer::onClose),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        close->setTouchPriority(kTouchPriority);
        close->setPosition(engine::Vec2(windowSize.width * 0.5f, windowSize.height * 0.1f));
        window->addChild(close, 2);
    }
    // Together with ccTouchBegan, which claims every touch, swallowing keeps touches from reaching
    // the screen beneath.
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void SortLayer::onEnter() { engine::Layer::onEnter(); }

void SortLayer::onExit() {
    // These pointers are not retained, so they are dropped before the column can go away.
    m_buttons.clear();
    engine::Layer::onExit();
}

void SortLayer::AddButtonIntoScrollLayer(engine::Node* layer, float gap) {
    m_buttons.clear();
    engine::Size size = layer->getContentSize();
    for (std::size_t i = 0; i < m_titles.size(); ++i) {
        engine::Sprite* button = engine::Sprite::create(kButtonPicture);
        if (!button) continue;
        engine::Size b = button->getContentSize();
        if (engine::LabelTTF* title =
                engine::LabelTTF::create(m_titles[i], Constants::FONT_RODIN_NTLG_PRO_EB, misc::getScreenRate(35))) {
            title->setPosition(engine::Vec2(b.width * 0.5f, b.height * 0.5f));
            float limit = b.width * 0.9f;
            // Long titles shrink to 90% of the button: on a 400 wide button a 450 wide title is
            // scaled by 360 / 450 = 0.8.
            if (title->getContentSize().width > limit) title->setScale(limit / title->getContentSize().width);
            button->addChild(title);
        }
        button->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        // The anchor is the top edge, so button 0 touches the column's top and the others follow
        // downwards. In an 871 high column with a step of 67, button 1 has its top at 804.
        button->setPosition(engine::Vec2(size.width * 0.5f, size.height - (gap + b.height) * static_cast<float>(i)));
        // The tag uses the title's position, not the place in m_buttons, so a skipped button
        // doesn't shift the indices of later ones.
        layer->addChild(button, 0, kButtonTagBase + static_cast<int>(i));
        m_buttons.push_back(button);
    }
}

engine::ControlButton* SortLayer::createButton(const engine::Vec2& point, const char* imageFile,
                                             engine::SEL_CCControlHandler selector, int tag, engine::Node* layer) {
    // A std::string must not be built from a null pointer, hence the empty fallback.
    engine::ControlButton* button = misc::createControlButton(std::string(imageFile ? imageFile : ""));
    if (!button) return nullptr;
    engine::Vec2 size = misc::getScreenXyIgnoredBorder(500, 60);
    button->setPreferredSize(engine::Size(size.x, size.y));
    button->setPosition(point);
    button->setTouchPriority(kTouchPriority);
    button->setAnchorPoint(engine::Vec2(0, 0));
    button->setTag(tag);
    if (selector) button->addTargetWithActionForControlEvents(this, selector, engine::ControlEvent::TOUCH_UP_INSIDE);
    if (layer) layer->addChild(button);
    return button;
}

void SortLayer::scrollViewDidScroll(engine::ScrollView*) {
    // The bar may be null: the view gets its delegate before the bar is made.
    if (m_scrollBar) m_scrollBar->Refresh();
}

engine::Sprite* SortLayer::buttonAt(const engine::Vec2& world) const {
    if (!m_scrollView) return nullptr;
    engine::Vec2 inView = m_scrollView->convertToNodeSpace(world);
    const engine::Size& view = m_scrollView->getViewSize();
    // Buttons scrolled out of view still exist at their positions, so the visible area is tested
    // first. Its edges count as inside.
    if (inView.x < 0 || inView.y < 0 || inView.x > view.width || inView.y > view.height) return nullptr;
    for (engine::Sprite* button : m_buttons) {
        // Converting into the button's own space takes in the current scroll offset, so no offset
        // is added by hand.
        engine::Vec2 local = button->convertToNodeSpace(world);
        const engine::Rect& rect = button->getTextureRect();
        if (engine::Rect(0, 0, rect.size.width, rect.size.height).containsPoint(local)) return button;
    }
    return nullptr;
}

bool SortLayer::ccTouchBegan(engine::Touch* touch, engine::Event*) {
    m_tap = true;
    m_touchStart = touch ? touch->getLocation() : engine::Vec2();
    return true;
}

void SortLayer::ccTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!touch) return;
    engine::Vec2 d = touch->getLocation() - m_touchStart;
    // Squared lengths avoid a root. With a slop of 1 a shift of (0.6, 0.6) gives 0.72 and is still
    // a tap, while (1, 0) is a drag. Moving back doesn't restore the tap.
    if (d.x * d.x + d.y * d.y >= kTapSlop * kTapSlop) m_tap = false;
}

void SortLayer::ccTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!m_tap || !touch) return;
    m_tap = false;
    if (engine::Sprite* button = buttonAt(touch->getLocation())) onClick(button, engine::ControlEvent::TOUCH_UP_INSIDE);
}

void SortLayer::onClick(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    misc::playSe(kSe);
    // The opener's callback or the removal may drop the last other reference, so the popup holds
    // itself until this method returns.
    engine::RetainScope keep(this);
    // A tag of 103 reports index 3. Without a live target the popup just closes.
    if (SortedInterface* target = getSortTarget()) target->sortingItems(button->getTag() - kButtonTagBase);
    removeFromParentAndCleanup(true);
}

void SortLayer::onClose(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kSe);
    engine::RetainScope keep(this);
    removeFromParentAndCleanup(true);
}
