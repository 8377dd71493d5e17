/*
 * Builds a list of placeholder friends over the running scene and hands back the name of the row
 * that was tapped. The two show functions create the layer and attach it, and the table then asks
 * the layer for its rows through the data source and delegate calls. A tapped row or the back
 * button first removes the layer and then calls the stored target, so the caller runs with the
 * list already gone. The name travels from cell to caller through the label tagged kNameTag.
 */
#include "Friend/FriendListLayer.h"

#include <cstdio>

#include "Friend/FriendPrototypeKit.h"
#include "Misc/misc.h"
#include "engine/base/Log.h"
#include "engine/base/Values.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelTTF.h"

namespace {
constexpr int kNameTag = 5;
}

FriendListLayer* FriendListLayer::create(Mode mode, const std::string& caption) {
    auto* layer = new FriendListLayer();
    // A layer whose init failed has not been autoreleased yet, so it can be deleted directly.
    if (!layer->init(mode, caption)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool FriendListLayer::init(Mode mode, const std::string& caption) {
    if (!engine::Layer::init()) return false;
    // Set before the table is made, because the rows read it to decide whether they carry buttons.
    m_mode = mode;
    if (engine::LayerColor* fill = engine::LayerColor::create(engine::Color4B(252, 252, 165, 255), misc::getDisplayWD(),
                                                              misc::getDisplayHT()))
        addChild(fill, 0);
    FriendPrototypeKit::textButton(this, " 戻る ", misc::getScreenXY(120, 580), this,
                                   engine::cccontrol_selector(&FriendListLayer::onPushedBack));
    // The anchor moves to the lower left corner so that the caption starts at the same x whatever
    // its length.
    if (engine::LabelTTF* title = FriendPrototypeKit::label(this, caption, 30, misc::getScreenXY(10, 10), engine::Color3B(0, 0, 0)))
        title->setAnchorPoint(engine::Vec2(0, 0));
    // The table is a required child: without it init fails and create deletes the layer, while a
    // missing fill or title is just left out. At 420 units high it shows three rows of 140 at a
    // time.
    m_table = engine::TableView::create(this, engine::Size(misc::getScreenRate(640), misc::getScreenRate(420)));
    if (!m_table) return false;
    m_table->setDirection(engine::ScrollViewDirection::VERTICAL);
    m_table->setVerticalFillOrder(engine::TableViewVerticalFillOrder::BOTTOM_UP);
    m_table->setDelegate(this);
    m_table->setTouchPriority(kTouchPriority);
    m_table->setPosition(misc::getScreenXY(160, 120));
    addChild(m_table, 1);
    m_table->reloadData();
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

void FriendListLayer::onExit() {
    setTouchEnabled(false);
    // The table refers to this layer as its source and delegate, so both links are cut before the
    // layer goes away. Only init sets them, so a layer serves for one showing.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    engine::Layer::onExit();
}

FriendListLayer* FriendListLayer::showSelectOne(const std::string& caption, engine::Ref* target, engine::SEL_CallFuncO select,
                                                engine::Ref* cancelTarget, engine::SEL_CallFunc cancel) {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    FriendListLayer* layer = running ? create(kModeSelectOne, caption) : nullptr;
    if (!layer) return nullptr;
    // The callbacks are stored before the layer joins the scene, so they are in place by the time
    // a row can be tapped.
    layer->m_selectTarget.reset(target);
    layer->m_select = select;
    layer->m_cancelTarget.reset(cancelTarget);
    layer->m_cancel = cancel;
    running->addChild(layer, 500);
    return layer;
}

FriendListLayer* FriendListLayer::showNotAccepted() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    FriendListLayer* layer = running ? create(kModeNotAccepted, "未承認のフレンド一覧です") : nullptr;
    if (layer) running->addChild(layer, 500);
    return layer;
}

engine::Size FriendListLayer::cellSizeForTable(engine::TableView*) {
    return engine::Size(misc::getScreenRate(640), misc::getScreenRate(140));
}

// Makes a new cell on each request instead of reusing an old one, so nothing from another row has
// to be cleared.
engine::TableViewCell* FriendListLayer::tableCellAtIndex(engine::TableView*, unsigned idx) {
    engine::TableViewCell* cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    engine::Size size = cellSizeForTable(nullptr);
    cell->setContentSize(size);
    // Rows alternate in shade: row 2 gets red 255 and row 3 gets red 191.
    if (engine::LayerColor* colour = engine::LayerColor::create(
            engine::Color4B(idx % 2 ? 191 : 255, 128, 128, 255), size.width, size.height))
        cell->addChild(colour, 0);
    char name[32];
    std::snprintf(name, sizeof name, "ユーザー%d番", static_cast<int>(idx));
    const engine::Color3B black(0, 0, 0);
    // Positions are fractions of the cell size, which is already scaled to the screen. The tag
    // lets tableCellTouched find this label again.
    if (engine::LabelTTF* l = FriendPrototypeKit::label(cell, name, 32, engine::Vec2(size.width * 0.45f, size.height * 0.7f), black))
        l->setTag(kNameTag);
    FriendPrototypeKit::label(cell, "Lv.36", 32, engine::Vec2(size.width * 0.8f, size.height * 0.7f), black);
    FriendPrototypeKit::label(cell, "最終ログイン: 18時間前", 32, engine::Vec2(size.width * 0.5f, size.height * 0.3f), black);
    if (engine::Sprite* icon = engine::Sprite::create("dlc/friend/list/friend_icon.png")) {
        icon->setPosition(misc::getScreenXyIgnoredBorder(70, 70));
        cell->addChild(icon, 1);
    }
    if (m_mode == kModeNotAccepted) {
        FriendPrototypeKit::textButton(cell, "承認", misc::getScreenXyIgnoredBorder(480, 90), this,
                                       engine::cccontrol_selector(&FriendListLayer::onPushedAccept));
        FriendPrototypeKit::textButton(cell, "拒否", misc::getScreenXyIgnoredBorder(560, 90), this,
                                       engine::cccontrol_selector(&FriendListLayer::onPushedReject));
    }
    return cell;
}

void FriendListLayer::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (m_mode != kModeSelectOne || !cell) return;
    auto* name = dynamic_cast<engine::LabelTTF*>(cell->getChildByTag(kNameTag));
    // Keeps the layer, and through it the table, cell and label, alive past the removal below. The
    // removal may drop the last other reference, and name is still read after it.
    engine::RetainScope keep(this);
    engine::Ref* target = m_selectTarget.get();
    engine::SEL_CallFuncO select = m_select;
    removeFromParentAndCleanup(true);
    // A missing label gives an empty string, and without a target or method the list just closes.
    if (target && select) (target->*select)(engine::String::create(name ? name->getString() : std::string()));
}

// Serves both modes. showNotAccepted stores no cancel callback, so there the button just closes
// the list.
void FriendListLayer::onPushedBack(engine::Ref*, engine::ControlEvent) {
    engine::RetainScope keep(this);
    engine::Ref* target = m_cancelTarget.get();
    engine::SEL_CallFunc cancel = m_cancel;
    removeFromParentAndCleanup(true);
    if (target && cancel) (target->*cancel)();
}

void FriendListLayer::onPushedAccept(engine::Ref*, engine::ControlEvent) { engine::log("FriendListLayer::onPushedAccept"); }

void FriendListLayer::onPushedReject(engine::Ref*, engine::ControlEvent) { engine::log("FriendListLayer::onPushedReject"); }
