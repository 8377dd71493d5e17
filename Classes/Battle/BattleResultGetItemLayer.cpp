/*
 * Builds a pop-up from a list of dictionaries and stacks it on the running scene. The pop-up dims
 * the screen, puts up a window with title and OK button, and hands the list to a scroll view,
 * which turns each dictionary into one cell and keeps a scroll bar in step with the scrolling. The
 * window's real size sets the greatest width of the list, so the window has to exist first.
 * Closing goes through one handler, which runs the caller's callback while the pop-up is still in
 * the scene and then removes it.
 */
#include "Battle/BattleResultGetItemLayer.h"

#include <algorithm>
#include <cstdlib>

#include "Misc/ScrollBar.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

namespace {

// A null row, or a key without a value, reads as empty text, so a cell can be built from an
// incomplete entry.
std::string textOf(engine::Dictionary* row, const char* key) {
    const engine::String* value = row ? row->valueForKey(key) : nullptr;
    return value ? value->getString() : std::string();
}

// One thing: the cell picture with "name x quantity" and the thumbnail,
// the picture stretched to the cell and the text kept inside it.
engine::Node* createCell(engine::Dictionary* entry, const engine::Size& cellSize) {
    engine::Node* cell = engine::Node::create();
    cell->setContentSize(cellSize);
    // Without a usable picture the cell stays empty, with no text or thumbnail, but still takes
    // its place in the list. The size test also guards the divisions below.
    engine::Sprite* background = engine::Sprite::create("bic/dialog/cell_small.png");
    if (!background) return cell;
    engine::Size b = background->getContentSize();
    if (b.width <= 0 || b.height <= 0) return cell;
    background->setAnchorPoint(engine::Vec2(0.0f, 0.1f));
    background->setScaleX(cellSize.width / b.width);
    background->setScaleY(cellSize.height * 0.9f / b.height);
    cell->addChild(background, 0);
    std::string text = textOf(entry, "name") + " x " + textOf(entry, "quantity");
    if (ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(BattleResultGetItemScrollView::fontSizeOf(text)))) {
        label->setFontName(Constants::FONT_RODIN_NTLG_PRO_EB);
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        label->setPosition(cellSize.width * 0.6f, cellSize.height * 0.1f + cellSize.height * 0.45f);
        label->enableShadow(engine::Size(5.0f, -5.0f), 1.0f, 0.0f);
        // The text is centred at 60 % of the cell and may take 68 % of it, so it spans 26 % to 94
        // % and stays right of the thumbnail. In a cell 380 wide the room is 258.4, and a label
        // 323 wide is scaled by 0.8.
        float room = cellSize.width * 0.68f;
        float width = label->getContentSize().width;
        if (width > room) label->setScale(room / width);
        cell->addChild(label, 1);
    }
    // The id comes as text; missing or non-numeric text gives 0.
    int id = std::atoi(textOf(entry, "thing_id").c_str());
    if (engine::Sprite* thumbnail = misc::createThingThumbnail(id, textOf(entry, "thing_type"))) {
        engine::Size t = thumbnail->getContentSize();
        if (t.width > 0 && t.height > 0) {
            thumbnail->setScaleX(misc::getScreenRate(40.0f) / t.width);
            thumbnail->setScaleY(misc::getScreenRate(40.0f) / t.height);
        }
        thumbnail->setPosition(cellSize.width * 0.15f, cellSize.height * 0.1f + cellSize.height * 0.45f);
        cell->addChild(thumbnail, 1);
    }
    return cell;
}

}  // namespace

// ---- the list ----

float BattleResultGetItemScrollView::fontSizeOf(const std::string& text) {
    // Counts bytes, not characters, so multi-byte text reaches the smaller sizes sooner. 30 bytes
    // still get 20, 31 get 18, and from 50 on the size stays at 13.
    size_t length = text.size();
    if (length < 31) return 20.0f;
    if (length < 36) return 18.0f;
    if (length < 41) return 17.0f;
    if (length < 46) return 16.0f;
    if (length < 50) return 14.0f;
    return 13.0f;
}

BattleResultGetItemScrollView* BattleResultGetItemScrollView::create(engine::Array* list, float maxWidth) {
    auto* view = new BattleResultGetItemScrollView();
    if (view->init(list, maxWidth)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

bool BattleResultGetItemScrollView::init(engine::Array* list, float maxWidth) {
    if (!engine::Layer::init()) return false;
    engine::Size viewSize(misc::getScreenRate(390.0f), misc::getScreenRate(200.0f));
    if (maxWidth > 0.0f && viewSize.width > maxWidth) viewSize.width = maxWidth;
    // The cell keeps its 380 to 390 share when the view is narrowed: a view cut to 195 gets cells
    // 190 wide. The height does not change.
    engine::Size cellSize(viewSize.width * 380.0f / 390.0f, misc::getScreenRate(70.0f));
    setContentSize(viewSize);
    int count = list ? static_cast<int>(list->count()) : 0;
    engine::Node* container = engine::Node::create();
    container->setContentSize(engine::Size(viewSize.width, std::max(viewSize.height, cellSize.height * count)));
    // The first thing at the top, the list running down.
    float top = container->getContentSize().height;
    for (int n = 0; n < count; ++n) {
        auto* entry = dynamic_cast<engine::Dictionary*>(list->objectAtIndex(static_cast<size_t>(n)));
        if (!entry) continue;
        engine::Node* cell = createCell(entry, cellSize);
        // Placed by the number of cells made, not by n, so a skipped entry leaves no gap between
        // cells; the spare height stays at the bottom. With five cells of 70 the container is 350
        // high and the cells sit at 280, 210, 140, 70 and 0. Tags start at 1.
        cell->setPosition(0.0f, top - (m_cellCount + 1) * cellSize.height);
        container->addChild(cell, 0, m_cellCount + 1);
        ++m_cellCount;
    }
    m_view = engine::ScrollView::create(viewSize, container);
    if (!m_view) return false;
    m_view->setDirection(engine::ScrollViewDirection::VERTICAL);
    m_view->setTouchPriority(kTouchPriority);
    m_view->setContentOffset(m_view->minContainerOffset());
    m_view->setDelegate(this);
    addChild(m_view, 0);
    m_bar = ScrollBar::create(m_view, 1);
    if (m_bar) m_bar->Refresh();  // in the view, where it placed itself
    return true;
}

void BattleResultGetItemScrollView::scrollViewDidScroll(engine::ScrollView*) {
    // The delegate is set before the bar is created, and the bar may fail to be created, so a
    // scroll can arrive without one.
    if (m_bar) m_bar->Refresh();
}

// ---- the pop-up ----

BattleResultGetItemLayer* BattleResultGetItemLayer::create(engine::Array* list, const std::string& title) {
    auto* layer = new BattleResultGetItemLayer();
    if (layer->init(list, title)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

BattleResultGetItemLayer* BattleResultGetItemLayer::show(engine::Array* list, const std::string& title) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    BattleResultGetItemLayer* layer = create(list, title);
    if (!layer) return nullptr;
    scene->addChild(layer, 20000);
    return layer;
}

bool BattleResultGetItemLayer::init(engine::Array* list, const std::string& title) {
    if (!engine::Layer::init()) return false;
    m_title = title;
    engine::LayerColor* black = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), misc::getDisplayWD(),
                                                           misc::getDisplayHT());
    if (black) addChild(black, 0);
    // The window picture is the one part the pop-up cannot do without; the dimming, title, button
    // and list are each left out if they cannot be created.
    engine::Sprite* window = engine::Sprite::create("bic/dialog/window/window_normal_small.png");
    if (!window) return false;
    window->setPosition(misc::getScreenXY(480.0f, 380.0f));
    addChild(window, 1);
    engine::Size size = window->getContentSize();
    if (ZVLabel* label = ZVLabel::create(title, misc::getScreenRate(26.0f))) {
        label->setPosition(misc::getScreenXyIgnoredBorder(265.0f, 325.0f));
        window->addChild(label, 2);
    }
    m_okButton = misc::createControlButton("bic/misc/button/ok_btn.png");
    if (m_okButton) {
        m_okButton->setPosition(size.width * 0.5f, size.height * 0.15f);
        m_okButton->setTouchPriority(kTouchPriority);
        m_okButton->addTargetWithActionForControlEvents(
            this, engine::cccontrol_selector(&BattleResultGetItemLayer::onPushedOk), engine::ControlEvent::TOUCH_UP_INSIDE);
        window->addChild(m_okButton, 3);
    }
    // The list keeps inside the window, whatever the window picture's size.
    m_list = BattleResultGetItemScrollView::create(list, size.width * 0.78f);
    if (m_list) {
        m_list->setPosition(size.width * 0.18f, size.height * 0.25f);
        window->addChild(m_list, 2);
    }
    setTouchPriority(kTouchPriority);
    setTouchEnabled(true);
    return true;
}

void BattleResultGetItemLayer::setOnCloseCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    // Holds one target and selector, so a later call replaces the earlier one. The target is not
    // kept alive, and if it is gone by closing time the callback is skipped.
    m_target = target;
    m_selector = selector;
}

void BattleResultGetItemLayer::onPushedOk(engine::Ref*, engine::ControlEvent) {
    // The flag is set before the callback runs, so a second tap, or a callback that calls this
    // again, does nothing.
    if (m_closed) return;
    m_closed = true;
    misc::playSe(kCloseSe);
    // The callback may take the pop-up out of the scene, and the removal below may drop the last
    // reference, so the layer holds itself until the end.
    retain();
    engine::Ref* target = m_target.get();
    if (target && m_selector) (target->*m_selector)();
    removeFromParentAndCleanup(true);
    release();
}
