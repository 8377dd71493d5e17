/*
 * Shows the player's listed items as a scrolling table whose rows offer selling and, for some
 * categories, use. The scene holds one layer, and the layer builds its window, table and
 * controller when it first enters the stage. The controller keeps just item ids, one per row, and
 * looks up name, summary and held count when a cell is drawn. Buttons carry their row number in
 * their tag, so a tap is traced from tag to row to item id, and this holds only while the row list
 * stays as it was when the cell was drawn.
 */
#include "Item/ItemListScene.h"

#include <cstdio>
#include <cstdlib>

#include "Data/Item.h"
#include "Data/ItemManager.h"
#include "Data/ItemTemplateManager.h"
#include "Item/ItemRules.h"
#include "Item/ItemSellLayer.h"
#include "Item/ItemTexts.h"
#include "Item/ItemUnitListScene.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/SceneRoad.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Platform/Constants.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

// Scales a design position to screen units; cellLabel and cellButton expect positions that have
// already been through this.
engine::Vec2 rate(float x, float y) { return engine::Vec2(misc::getScreenRate(x), misc::getScreenRate(y)); }

// Size is in design units and is scaled here, while the position is used as given. Depth 2 puts
// the text above the cell background (0) and the thumbnail (1). Returns null when no label could
// be made, so check before using the result.
ZVLabel* cellLabel(engine::Node* parent, const std::string& text, float size, const engine::Vec2& at,
                   const engine::Vec2& anchor) {
    ZVLabel* label = ZVLabel::create(text, misc::getScreenRate(size));
    if (!label) return nullptr;
    label->setAnchorPoint(anchor);
    label->setPosition(at);
    label->enableShadow(engine::Size(misc::getScreenRate(5), misc::getScreenRate(-5)), 1.0f, 0.0f);
    parent->addChild(label, 2);
    return label;
}

// The tag must hold the row plus a base, because the tap handlers get nothing else to tell which
// item was meant.
engine::ControlButton* cellButton(engine::Node* parent, const char* title, const engine::Vec2& at, int tag, int priority,
                                  engine::Ref* target, engine::SEL_CCControlHandler action) {
    engine::ControlButton* button = misc::createControlButton("bic/misc/button/sub_btn.png", title,
                                                              misc::getScreenRate(17), engine::Color3B(255, 255, 255));
    if (!button) return nullptr;
    button->setScale(0.9f);
    button->setPosition(at);
    button->setTag(tag);
    button->setTouchPriority(priority);
    button->addTargetWithActionForControlEvents(target, action, engine::ControlEvent::TOUCH_UP_INSIDE);
    parent->addChild(button, 3);
    return button;
}

}  // namespace

// ---------------------------------------------------------------- rows

ItemListTVC::ItemListTVC(const engine::Size& cellSize, ItemListLayer* layer)
    : TableViewController(cellSize), m_layer(layer) {}

void ItemListTVC::makeListData() {
    ItemTemplateManager* templates = ItemTemplateManager::sharedInstance();
    for (Item* item : ItemManager::sharedInstance()->getItemList()) {
        // A stack of nothing is no holding: left out of the list (so its sale is never offered).
        if (!item || item->getQuantity() <= 0 || !ItemRules::isListed(templates->getItemCategory(item->getItemId())))
            continue;
        // The id is stored as text and read back by itemIdAt. The quantity is not stored, so a
        // redrawn cell shows the current count.
        getDataManager()->AddText(engine::String::createWithFormat("%d", item->getItemId()));
        getDataManager()->AddData(getDataManager()->getSize());
    }
}

// The old rows must go first, since makeListData only appends and would otherwise list the items
// twice.
void ItemListTVC::refreshDataManager() {
    getDataManager()->removeAllData();
    makeListData();
}

// Gives 0 when the row has no text; callers take 0 or below as "no item" and stop.
int ItemListTVC::itemIdAt(int row) const {
    engine::String* text = getDataManager()->getText(row);
    return text ? text->intValue() : 0;
}

// Makes a new cell on every call instead of reusing one from the table, so no labels or buttons of
// another row can linger in it.
engine::TableViewCell* ItemListTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    cell->setIdx(idx);
    createCellContent(table, cell, std::to_string(idx));
    return cell;
}

void ItemListTVC::createCellContent(engine::TableView*, engine::TableViewCell* cell, const std::string& indexText) {
    int row = std::atoi(indexText.c_str());
    int itemId = itemIdAt(row);
    // A row without an item stays an empty cell, with no background and no buttons.
    if (itemId <= 0) return;
    const engine::Size& size = getCellSize();
    if (engine::Sprite* background = engine::Sprite::create("dlc/itemList/cell.png")) {
        background->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        cell->addChild(background, 0);
    }
    ItemTemplateManager* templates = ItemTemplateManager::sharedInstance();
    cellLabel(cell, templates->getName(itemId), 24, rate(120, 75), engine::Vec2(0, 0.7f));
    if (engine::Sprite* picture = misc::createThingThumbnail(itemId, "item")) {
        float w = picture->getContentSize().width;
        // Fits the thumbnail to a width of 80 design units whatever its source size: if that comes
        // to 80 on screen, a picture 160 wide is scaled by 0.5. The check on w avoids dividing by
        // zero.
        if (w > 0) picture->setScale(misc::getScreenRate(80) / w);
        picture->setPosition(rate(80, 50));
        cell->addChild(picture, 1);
    }
    char held[64];
    std::snprintf(held, sizeof held, JP::TXT_ITEM_LIST_HELD, ItemManager::sharedInstance()->getQuantity(itemId));
    cellLabel(cell, held, 15, rate(620, 75), engine::Vec2(0.5f, 0.5f));
    if (ZVLabel* summary = cellLabel(cell, templates->getSummary(itemId), 15, rate(120, 45), engine::Vec2(0, 0.5f)))
        summary->setHorizontalAlignment(engine::TextHAlignment::LEFT);
    // The layer is the target of both buttons, so without it the cell keeps its texts and picture
    // but gets no buttons.
    ItemListLayer* layer = m_layer.get();
    if (!layer) return;
    bool use = ItemRules::hasUseButton(templates->getItemCategory(itemId));
    if (use)
        cellButton(cell, JP::TXT_ITEM_LIST_USE, rate(750, 70), row + kUseTagBase, kUseTouchPriority, layer,
                   engine::cccontrol_selector(&ItemListLayer::onUseButton));
    // With a use button at height 70 the sell button moves down to 30; alone it sits at 50, the
    // middle of the 100 high row. For row 3 the tag is kSellTagBase + 3, and onClickSell subtracts
    // the base to get 3 again.
    cellButton(cell, JP::TXT_ITEM_LIST_SELL, rate(750, use ? 30 : 50), row + kSellTagBase, kSellTouchPriority, layer,
               engine::cccontrol_selector(&ItemListLayer::onSellButton));
}

// ---------------------------------------------------------------- layer

ItemListLayer* ItemListLayer::create() {
    auto* layer = new ItemListLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    // From here the autorelease pool owns the layer, so the caller must add it to a parent or
    // retain it to keep it.
    layer->autorelease();
    return layer;
}

ItemListLayer::~ItemListLayer() = default;

// Only sets the sizes, which createItemListTable needs later; the children are made in onEnter.
bool ItemListLayer::init() {
    if (!engine::Layer::init()) return false;
    m_cellSize = engine::Size(misc::getScreenRate(850), misc::getScreenRate(100));
    m_tableSize = engine::Size(misc::getScreenRate(890), misc::getScreenRate(400));
    return true;
}

void ItemListLayer::onEnter() {
    engine::Layer::onEnter();
    // onEnter can run more than once for the same layer, and the flag keeps the background, table
    // and header from being added again.
    if (m_built) return;
    m_built = true;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);
    createItemListTable();
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_ITEM_LIST_TITLE,
                                                              kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&ItemListLayer::onClickBack));
        addChild(header, 10);
    }
}

void ItemListLayer::createItemListTable() {
    engine::Sprite* window = engine::Sprite::create("bic/misc/window/window_large.png");
    // A blank sprite stands in when the window picture cannot be loaded, so the table still has a
    // parent.
    if (!window) window = engine::Sprite::create();
    if (!window) return;
    window->setPosition(misc::getScreenXY(480, 340));
    addChild(window, 0);
    m_controller = std::make_unique<ItemListTVC>(m_cellSize, this);
    // The rows are filled before the table is attached, so it has its data from the start.
    m_controller->makeListData();
    const engine::Size& w = window->getContentSize();
    TableViewController::TablePlace place;
    place.viewSize = m_tableSize;
    // Anchored at its bottom middle inside the window.
    place.position = engine::Vec2(w.width * 0.523f - m_tableSize.width / 2, w.height * 0.05f);
    place.z = 1;
    place.scrollBarZ = 5;
    m_table = m_controller->attachTable(window, place);
}

void ItemListLayer::onExit() {
    TableViewController::detachTable(m_table);
    engine::Layer::onExit();
}

void ItemListLayer::onClickBack() { SceneRoad::goTo(SceneRoad::kDestinationOthers); }

// Turns the button's tag back into a row and then an item id. The category is checked again here,
// so only rank-up items lead to the unit list, whatever rows show the button.
void ItemListLayer::onClickUse(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button || !m_controller) return;
    int itemId = m_controller->itemIdAt(button->getTag() - ItemListTVC::kUseTagBase);
    if (itemId <= 0 || ItemTemplateManager::sharedInstance()->getItemCategory(itemId) != ItemRules::kCategoryRankUp)
        return;
    SceneRoad::replaceScene(ItemUnitListScene::create(itemId, ""));
}

void ItemListLayer::onClickSell(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button || !m_controller) return;
    int itemId = m_controller->itemIdAt(button->getTag() - ItemListTVC::kSellTagBase);
    if (itemId <= 0) return;
    // Depth 20 places the sale popup above the header, which is at 10.
    if (ItemSellLayer* popup = ItemSellLayer::create(itemId)) addChild(popup, 20);
}

// Redraws from the ids the controller already holds. Held counts are read afresh as cells are
// built, but rows are added or dropped only through refreshDataManager.
void ItemListLayer::refreshCell() {
    if (m_table) m_table->reloadData();
}

// ---------------------------------------------------------------- scene

ItemListScene* ItemListScene::create() {
    auto* scene = new ItemListScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    // The scene is handed to the pool before the layer is made, so the null return below needs no
    // delete.
    scene->autorelease();
    ItemListLayer* layer = ItemListLayer::create();
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

// Null when no child has the tag or the child is of another type.
ItemListLayer* ItemListScene::getLayer() const { return dynamic_cast<ItemListLayer*>(getChildByTag(kLayerTag)); }
