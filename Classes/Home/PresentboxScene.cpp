/*
 * Loads the player's presents from the server, shows them in a scrolling list and receives them
 * one by one or together. PresentboxLayer asks for the presents in init() and builds the list only
 * when the answer arrives. A row's button and the header's receive-all button both end in
 * putPresentUpdate() and then showReceipt(), which opens the popup of results. Closing that popup
 * replaces the whole scene, so rows are not edited in place. PresentManager holds the presents,
 * while ApiManager keeps the last error text and the result rows that the popup reads.
 */
#include "Home/PresentboxScene.h"

#include <cstdio>

#include "Data/DbUtilities.h"
#include "Data/Present.h"
#include "Data/PresentManager.h"
#include "Home/MypageScene.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/TableViewCell.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/ApiManager.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "engine/base/Clock.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kScrollBarDepth = 5;

engine::Vec2 design(float x, float y) { return misc::getScreenXyIgnoredBorder(x, y); }

// A label of the box: anchored at its top left, with the box's shadow.
ZVLabel* boxLabel(engine::Node* parent, const std::string& text, float size, float x, float y) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
    label->setPosition(design(x, y));
    parent->addChild(label, 2);
    return label;
}

// Stretches each axis on its own, so the picture's proportions are not kept: a 140 by 70 picture
// asked to fit 70 by 70 at a screen rate of 1 gets scales 0.5 and 1. An empty picture keeps its
// scale, which avoids dividing by zero.
void fitThumbnail(engine::Sprite* picture, float width, float height) {
    const engine::Size& size = picture->getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    picture->setScaleX(misc::getScreenRate(width) / size.width);
    picture->setScaleY(misc::getScreenRate(height) / size.height);
}

// Swaps a null list for a new empty array, so callers can count and loop without a null check.
engine::Array* heldPresents() {
    engine::Array* list = PresentManager::sharedInstance()->getPresentListAsCcarray();
    return list ? list : engine::Array::create();
}

void errorDialog(const std::string& text, engine::Ref* target, engine::SEL_CallFunc agree) {
    DialogLayer::showDialog(text, misc::getScreenXY(480, 320), kDialogLayerTypeOk, target, agree, nullptr, nullptr,
                            nullptr);
}

}  // namespace

// ---------------------------------------------------------------- scene

PresentboxScene* PresentboxScene::create() {
    return misc::holdLayer(new PresentboxScene(), kLayerTag, &PresentboxLayer::create);
}

PresentboxLayer* PresentboxScene::getLayer() const {
    return dynamic_cast<PresentboxLayer*>(getChildByTag(kLayerTag));
}

// ---------------------------------------------------------------- box

PresentboxLayer* PresentboxLayer::create() {
    auto* layer = new PresentboxLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool PresentboxLayer::init() {
    if (!engine::Layer::init()) return false;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);
    if (engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png")) {
        window->setPosition(misc::getScreenXY(480, 340));
        addChild(window, 0);
    }
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypePresentBox, "プレゼントボックス",
                                                              kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&PresentboxLayer::onPushedHeaderBack));
        header->setReceiveAllButtonCallback(this, engine::callfunc_selector(&PresentboxLayer::onPushedReceiveAll));
        addChild(header, 10);
    }
    ApiManager::sharedInstance()->getPresent(this, engine::callfunc_selector(&PresentboxLayer::onRespondGetPresent));
    return true;
}

// Saves the number of presents still held each time the box leaves the stage, which includes the
// scene change made by reload().
void PresentboxLayer::onExit() {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setIntegerForKey(kPresentCountKey, static_cast<int>(heldPresents()->count()));
    settings->flush();
    engine::Layer::onExit();
}

PresentboxScrollView* PresentboxLayer::getList() const {
    return dynamic_cast<PresentboxScrollView*>(getChildByTag(kListTag));
}

void PresentboxLayer::onRespondGetPresent() {
    std::string error = ApiManager::sharedInstance()->getGetPresentErrorMessage();
    if (!error.empty()) {
        // Without a list the box has nothing to offer, so agreeing to the error leads home.
        errorDialog(error, this, engine::callfunc_selector(&PresentboxLayer::goHome));
        return;
    }
    // An empty box gets no list at all, and the second test keeps a repeated answer from adding
    // another list under the same tag.
    if (heldPresents()->count() == 0 || getList()) return;
    if (PresentboxScrollView* list = PresentboxScrollView::create()) {
        list->setPosition(misc::getScreenXY(85, 150));
        addChild(list, 1, kListTag);
    }
}

// Collects the ids of the held presents, wrapped as engine::String because an engine::Array holds
// engine objects. Entries that are not a Present are skipped. The ids come from PresentManager at
// the moment of the press, not from the visible rows.
void PresentboxLayer::onPushedReceiveAll() {
    engine::Array* ids = engine::Array::create();
    engine::Array* presents = heldPresents();
    for (unsigned i = 0; i < presents->count(); ++i)
        if (auto* present = dynamic_cast<Present*>(presents->objectAtIndex(i)))
            ids->addObject(engine::String::create(present->getId()));
    ApiManager::sharedInstance()->putPresentUpdate(ids, this,
                                                   engine::callfunc_selector(&PresentboxLayer::onRespondReceiveAll));
}

void PresentboxLayer::onRespondReceiveAll() {
    showReceipt(this, engine::callfunc_selector(&PresentboxLayer::onPushedOk));
}

void PresentboxLayer::showReceipt(engine::Ref* reloader, engine::SEL_CallFunc reload) {
    std::string error = ApiManager::sharedInstance()->getPutPresentUpdateErrorMessage();
    if (!error.empty()) {
        // No callback here: the box stays as it was, and the player can press a receive button
        // again.
        errorDialog(error, nullptr, nullptr);
        return;
    }
    if (PresentboxResultLayer* popup = PresentboxResultLayer::show()) popup->setOnCloseCallback(reloader, reload);
}

void PresentboxLayer::reload() { SceneRoad::replaceScene(PresentboxScene::create()); }

void PresentboxLayer::onPushedOk() { reload(); }

void PresentboxLayer::onPushedHeaderBack() { goHome(); }

void PresentboxLayer::goHome() { SceneRoad::replaceScene(MypageScene::create()); }

// ---------------------------------------------------------------- list

PresentboxScrollView::PresentboxScrollView()
    : TableViewController(engine::Size(misc::getScreenRate(810), misc::getScreenRate(95))) {}

PresentboxScrollView* PresentboxScrollView::create() {
    auto* list = new PresentboxScrollView();
    if (!list->init()) {
        delete list;
        return nullptr;
    }
    list->autorelease();
    return list;
}

// Copies the present ids into the data manager in order, so that a row index finds its present
// through rowId(). The view is 380 design units high and a cell 95, so four rows fit at once. If
// the table cannot be attached, create() returns null and the layer goes on without a list.
bool PresentboxScrollView::init() {
    if (!engine::Layer::init()) return false;
    engine::Array* presents = heldPresents();
    for (unsigned i = 0; i < presents->count(); ++i)
        if (auto* present = dynamic_cast<Present*>(presents->objectAtIndex(i)))
            getDataManager()->AddText(engine::String::create(present->getId()));
    engine::Vec2 view = design(830, 380);
    TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    place.scrollBarZ = kScrollBarDepth;
    m_table = attachTable(this, place);
    return m_table != nullptr;
}

// Undoes attachTable() from init(). Nothing attaches the table again, so a list serves a single
// stay on the stage.
void PresentboxScrollView::onExit() {
    detachTable(m_table);
    engine::Layer::onExit();
}

unsigned PresentboxScrollView::numberOfCellsInTableView(engine::TableView*) {
    return static_cast<unsigned>(getDataManager()->getTextCount());
}

std::string PresentboxScrollView::rowId(int row) const {
    engine::String* id = getDataManager()->getText(row);
    return id ? id->getString() : std::string();
}

void PresentboxScrollView::scrollViewDidScroll(engine::ScrollView* view) {
    TableViewController::scrollViewDidScroll(view);
}

// Builds a row, reusing a cell when the table has one to spare. Everything drawn for a row hangs
// under one node tagged kCellTag, so clearing a reused cell takes a single removal and no label or
// button of the earlier row is left behind.
engine::TableViewCell* PresentboxScrollView::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    auto* cell = dynamic_cast<TableViewCell*>(table ? table->dequeueCell() : nullptr);
    if (cell)
        cell->removeChildByTag(kCellTag, true);
    else
        cell = TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    if (engine::LabelTTF* own = cell->getLabel()) own->setString("");
    // Looked up by id, not by position; if no present is found for the id, the row shows only its
    // background.
    Present* present = PresentManager::sharedInstance()->getPresentInfo(rowId(static_cast<int>(idx)));
    engine::Node* row = engine::Node::create();
    cell->addChild(row, 1, kCellTag);
    if (engine::Sprite* background = engine::Sprite::create("dlc/presentbox/cell_bg.png")) {
        background->setAnchorPoint(engine::Vec2(0, 0));
        row->addChild(background, 0);
    }
    if (!present) return cell;
    boxLabel(row, DbUtilities::sharedInstance()->convertThingToName(present->getThingType(), present->getThingId()), 24,
             115, 70);
    char text[64];
    std::snprintf(text, sizeof text, "%d個", present->getQuantity());
    boxLabel(row, text, 16, 575, 75);
    if (ZVLabel* summary = boxLabel(row, present->getSummary(), 16, 115, 40)) {
        // A fixed box makes a long summary wrap inside 600 by 50 design units instead of running
        // on across the row.
        engine::Vec2 box = design(600, 50);
        summary->setDimensions(engine::Size(box.x, box.y));
    }
    long now = static_cast<long>(engine::Clock::current()->now());
    boxLabel(row, Utilities::convertToFuzzyTime(now - present->getCreatedAt()), 16, 572, 40);
    // The argument order here is id, then type, the reverse of convertThingToName() above.
    if (engine::Sprite* thumbnail = misc::createThingThumbnail(present->getThingId(), present->getThingType())) {
        fitThumbnail(thumbnail, 70, 70);
        thumbnail->setPosition(design(50, 45));
        row->addChild(thumbnail, 1);
    }
    if (engine::ControlButton* get = misc::createControlButton("dlc/presentbox/get.png")) {
        get->setPosition(design(720, 46));
        // The tag carries the row to onPushedReceive(): row 3 gets 103, and subtracting
        // kButtonTagBase gives 3 back. It is set on each build because a reused cell may serve
        // another row.
        get->setTag(static_cast<int>(idx) + kButtonTagBase);
        get->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PresentboxScrollView::onPushedReceive),
                                                 engine::ControlEvent::TOUCH_UP_INSIDE);
        row->addChild(get, 3);
    }
    return cell;
}

// Turns the button's tag back into a row, then sends a list with that one id through the same
// request as receive-all.
void PresentboxScrollView::onPushedReceive(engine::Ref* sender, engine::ControlEvent) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button) return;
    misc::playSe(kTapSe);
    int row = button->getTag() - kButtonTagBase;
    // rowId() gives an empty string for a row without an id, so a tag outside the list has to stop
    // before the request.
    if (row < 0 || row >= getDataManager()->getTextCount()) return;
    engine::Array* ids = engine::Array::create();
    ids->addObject(engine::String::create(rowId(row)));
    ApiManager::sharedInstance()->putPresentUpdate(ids, this,
                                                   engine::callfunc_selector(&PresentboxScrollView::onRespondReceive));
}

void PresentboxScrollView::onRespondReceive() {
    PresentboxLayer::showReceipt(this, engine::callfunc_selector(&PresentboxScrollView::onPushedOk));
}

void PresentboxScrollView::onPushedOk() { PresentboxLayer::reload(); }

// ---------------------------------------------------------------- receipt popup

PresentboxResultLayer* PresentboxResultLayer::show() {
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    if (!running) return nullptr;
    PresentboxResultLayer* popup = create();
    // Added to the scene itself, as a sibling of the box's layer, so that it can cover the header
    // as well as the list.
    if (popup) running->addChild(popup, 1000);
    return popup;
}

bool PresentboxResultLayer::init() {
    if (!engine::Layer::init()) return false;
    engine::Size display(misc::getDisplayWD(), misc::getDisplayHT());
    if (engine::LayerColor* dim = engine::LayerColor::create(engine::Color4B(0, 0, 0, 128), display.width, display.height))
        addChild(dim, 0);
    engine::Sprite* window = engine::Sprite::create("bic/dialog/window/present_receive.png");
    if (!window) window = engine::Sprite::create();
    window->setPosition(misc::getScreenXY(480, 380));
    addChild(window, 1);
    const engine::Size& size = window->getContentSize();
    if (engine::ControlButton* ok = misc::createControlButton("bic/misc/button/ok_btn.png")) {
        ok->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.15f));
        // Ahead of the popup's own claim on every touch.
        ok->setTouchPriority(kTouchPriority - 1);
        ok->addTargetWithActionForControlEvents(this, engine::cccontrol_selector(&PresentboxResultLayer::onPushedOk),
                                                engine::ControlEvent::TOUCH_UP_INSIDE);
        window->addChild(ok, 2);
        m_ok = ok;
    }
    m_list = PresentboxResultScrollView::create();
    if (m_list) {
        m_list->setPosition(engine::Vec2(size.width * 0.18f, size.height * 0.25f));
        window->addChild(m_list, 1);
    }
    return true;
}

// Claims and swallows touches at priority -129, while the OK button and the list ask at -130 and
// are served first.
void PresentboxResultLayer::onEnter() {
    engine::Layer::onEnter();
    setTouchPriority(kTouchPriority);
    setSwallowsTouches(true);
    setTouchEnabled(true);
}

void PresentboxResultLayer::onExit() {
    setTouchEnabled(false);
    engine::Layer::onExit();
}

// If the target is destroyed before the popup closes, close() skips the callback and only removes
// the popup.
void PresentboxResultLayer::setOnCloseCallback(engine::Ref* target, engine::SEL_CallFunc selector) {
    m_target.reset(target);
    m_selector = selector;
}

void PresentboxResultLayer::onPushedOk(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    close();
}

// m_closed is set before the callback, so a second press or a call from inside the callback does
// nothing. The callback can replace the scene that holds this popup, as reload() does, which could
// drop its last reference; RetainScope keeps it alive until removeFromParentAndCleanup() has
// returned.
void PresentboxResultLayer::close() {
    if (m_closed) return;
    m_closed = true;
    engine::RetainScope keep(this);
    if (engine::Ref* target = m_target.get())
        if (m_selector) (target->*m_selector)();
    removeFromParentAndCleanup(true);
}

PresentboxResultScrollView::PresentboxResultScrollView()
    : TableViewController(engine::Size(misc::getScreenRate(380), misc::getScreenRate(70))) {}

PresentboxResultScrollView* PresentboxResultScrollView::create() {
    auto* list = new PresentboxResultScrollView();
    if (!list->init()) {
        delete list;
        return nullptr;
    }
    list->autorelease();
    return list;
}

// Takes the rows that the last receipt left in ApiManager and retains them, so they stay valid
// here even if ApiManager lets go of them; onExit() releases them. A view 200 design units high
// over 70-unit cells shows just under three rows.
bool PresentboxResultScrollView::init() {
    if (!engine::Layer::init()) return false;
    m_rows = ApiManager::sharedInstance()->getPutPresentResultArray();
    if (m_rows) m_rows->retain();
    engine::Vec2 view = design(390, 200);
    TablePlace place;
    place.viewSize = engine::Size(view.x, view.y);
    // One below the popup's priority, or the popup would swallow the drags meant for the list.
    place.touchPriority = PresentboxResultLayer::kTouchPriority - 1;
    place.scrollBarZ = kScrollBarDepth;
    m_table = attachTable(this, place);
    return m_table != nullptr;
}

void PresentboxResultScrollView::onExit() {
    // The table is detached before the rows go, because its cells are built from m_rows.
    detachTable(m_table);
    if (m_rows) {
        m_rows->release();
        m_rows = nullptr;
    }
    engine::Layer::onExit();
}

unsigned PresentboxResultScrollView::numberOfCellsInTableView(engine::TableView*) {
    return m_rows ? m_rows->count() : 0;
}

void PresentboxResultScrollView::scrollViewDidScroll(engine::ScrollView* view) {
    TableViewController::scrollViewDidScroll(view);
}

engine::TableViewCell* PresentboxResultScrollView::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    auto* cell = dynamic_cast<TableViewCell*>(table ? table->dequeueCell() : nullptr);
    if (cell)
        cell->removeChildByTag(PresentboxScrollView::kCellTag, true);
    else
        cell = TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    if (engine::LabelTTF* own = cell->getLabel()) own->setString("");
    // An index past the end or an entry that is not a dictionary leaves row null, and the cell
    // then shows only its plate.
    auto* row = m_rows && idx < m_rows->count() ? dynamic_cast<engine::Dictionary*>(m_rows->objectAtIndex(idx)) : nullptr;
    engine::Node* holder = engine::Node::create();
    cell->addChild(holder, 1, PresentboxScrollView::kCellTag);
    engine::Sprite* plate = engine::Sprite::create("dlc/presentbox/popup/cell_small.png");
    if (!plate) plate = engine::Sprite::create();
    // An anchor at a tenth of the height drops the plate below the holder's origin: a plate 60
    // high starts 6 lower.
    plate->setAnchorPoint(engine::Vec2(0, 0.1f));
    holder->addChild(plate, 0);
    if (!row) return cell;
    const engine::Size& size = plate->getContentSize();
    const engine::String* text = row->valueForKey("name_and_amount");
    if (ZVLabel* label = ZVLabel::create(text ? text->getString() : "", misc::getScreenRate(20))) {
        label->enableShadow(engine::Size(5, -5), 1.0f, 0.0f);
        label->setPosition(engine::Vec2(size.width * 0.6f, size.height * 0.5f));
        plate->addChild(label, 2);
    }
    // A missing type or id falls back to an empty string or 0, and a null thumbnail is simply left
    // out.
    const engine::String* type = row->valueForKey("thing_type");
    const engine::String* id = row->valueForKey("thing_id");
    if (engine::Sprite* thumbnail =
            misc::createThingThumbnail(id ? id->intValue() : 0, type ? type->getString() : std::string())) {
        fitThumbnail(thumbnail, 40, 40);
        thumbnail->setPosition(engine::Vec2(size.width * 0.15f, size.height * 0.5f));
        plate->addChild(thumbnail, 1);
    }
    return cell;
}
