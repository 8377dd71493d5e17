/*
 * Shows the player's units as a strip of cards and spends a rank-up item on the one tapped. The
 * layer owns the row controller, which holds unit ids and asks UnitManager for the unit when a
 * cell is drawn. A tap goes to onPushedCell; after a yes, onClickUse sends the request,
 * useRequestComplete stores the answer and starts the effect, and onIncVigSfxFinished reports the
 * new rank and leads back to the item list. m_chosenUnitId and m_message carry the choice and the
 * text between these callbacks. coverText decides both which cards are shaded and which taps are
 * refused.
 */
#include "Item/ItemUnitListScene.h"

#include <picojson.h>

#include <cstdio>

#include "Data/ItemManager.h"
#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/SQLiteManager.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Data/UnitRarity.h"
#include "Data/UnitRarityManager.h"
#include "Data/UnitTemplate.h"
#include "Data/UnitTemplateManager.h"
#include "Item/ItemListScene.h"
#include "Item/ItemRules.h"
#include "Item/ItemTexts.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitGrowthKit.h"
#include "Unit/UnitIncVigSfxLayer.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitSortLayer.h"
#include "engine/platform/UserDefault.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

namespace {

constexpr int kTapSe = 9006;
constexpr int kAgreeSe = 9005;

// What the rank-up rule and the dialogs need to know of a unit, gathered from the unit, its
// template and its rarity.
struct UnitFacts {
    int rarity = 0;
    int rank = 0;
    int limit = 0;
    std::string name;
};

// Whatever cannot be found stays 0 or empty. For a null unit that means rank 0 and limit 0, and
// since 0 >= 0 the rule answers AtLimit: an unknown unit counts as not usable instead of slipping
// through.
UnitFacts factsOf(const Unit* unit) {
    UnitFacts f;
    if (!unit) return f;
    f.rank = unit->getVigilityCount();
    if (UnitTemplate* t = UnitTemplateManager::sharedInstance()->getUnitTemplate(unit->getCardId())) {
        f.rarity = t->getRarity();
        f.name = t->getName();
        if (UnitRarity* r = UnitRarityManager::sharedInstance()->getUnitRarity(t->getRarity())) f.limit = r->getVigilityLimit();
    }
    return f;
}

}  // namespace

// ---------------------------------------------------------------- rows

ItemUnitListTVC::ItemUnitListTVC(const engine::Size& cellSize, ItemUnitListLayer* layer)
    : TableViewController(cellSize), m_layer(layer) {}

// Takes the units in the order of the store, while refreshDataManager takes the order of the
// player's own list. Both fill m_rows and the data manager side by side, so that an index means
// the same unit in each.
void ItemUnitListTVC::makeInitialRows() {
    m_rows.clear();
    TableViewController::getDataManager()->removeAllData();
    for (const auto& kv : UnitManager::sharedInstance()->getUnitList()) {
        TableViewController::getDataManager()->AddText(engine::String::create(kv.first));
        m_rows.push_back(kv.first);
    }
}

void ItemUnitListTVC::refreshDataManager() {
    m_rows.clear();
    TableViewController::getDataManager()->removeAllData();
    engine::Array* list = Player::sharedInstance()->getPlayerUnit();
    // The old rows are already gone here, so without a player list the table becomes empty.
    if (!list) return;
    UnitManager* units = UnitManager::sharedInstance();
    for (engine::Ref* object : *list) {
        auto* d = engine::as<engine::Dictionary>(object);
        std::string id = d ? d->valueForKey("id")->getString() : std::string();
        // Entries without an id or without a unit in the store are left out of both lists, which
        // keeps the indexes in step and gives no empty cells.
        if (id.empty() || !units->getUnitData(id)) continue;
        TableViewController::getDataManager()->AddText(engine::String::create(id));
        m_rows.push_back(id);
    }
}

// Looks the unit up by id on every call and keeps no pointer, because an answer from the server
// replaces the store. Null for a row out of range, and for an id the store does not have.
Unit* ItemUnitListTVC::unitAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return UnitManager::sharedInstance()->getUnitData(m_rows[static_cast<std::size_t>(row)]);
}

// Searches from the front; -1 when the unit has no row.
int ItemUnitListTVC::rowOf(const std::string& unitId) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i] == unitId) return static_cast<int>(i);
    return -1;
}

unsigned ItemUnitListTVC::numberOfCellsInTableView(engine::TableView*) { return static_cast<unsigned>(m_rows.size()); }

engine::TableViewCell* ItemUnitListTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    // A reused cell still carries the card, the button and perhaps the shade of its former row, so
    // it is emptied before the new content goes in.
    if (cell) cell->removeAllChildrenWithCleanup(true);
    else cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    createCellContent(cell, idx);
    return cell;
}

// Draws the card, then the button for the detail, then the shade if the item does not work on this
// unit. A row whose unit is gone leaves the cell blank.
void ItemUnitListTVC::createCellContent(engine::TableViewCell* cell, unsigned idx) {
    Unit* unit = unitAt(static_cast<int>(idx));
    if (!unit) return;
    UnitCard::build(cell, unit, m_listMode == 1, UnitCard::rankUpStyle());
    ItemUnitListLayer* layer = m_layer.get();
    if (!layer) return;
    const engine::Size& size = getCellSize();
    if (engine::ControlButton* more = misc::createControlButton("dlc/unitList/more_btn.png")) {
        engine::Size s = more->getContentSize();
        if (s.width > 0 && s.height > 0) {
            // Width and height are scaled apart: the button spans the cell less 20 units, and
            // takes a tenth of its height, so a cell 370 high gets a button 37 high.
            more->setScaleX((size.width - misc::getScreenRate(20)) / s.width);
            more->setScaleY(size.height * 0.1f / s.height);
        }
        more->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        more->setPosition(engine::Vec2(size.width * 0.5f, misc::getScreenRate(5)));
        more->setTouchPriority(kMoreTouchPriority);
        more->addTargetWithActionForControlEvents(layer, engine::cccontrol_selector(&ItemUnitListLayer::onMoreButton),
                                                  engine::ControlEvent::TOUCH_UP_INSIDE);
        // The tag carries the row, as onClickMore is given only the button: row 3 becomes
        // kMoreTagBase + 3 and is read back by subtracting the base. The cell must therefore be
        // rebuilt whenever its row changes.
        cell->addChild(more, 4, kMoreTagBase + static_cast<int>(idx));
    }
    std::string cover = layer->coverText(unit);
    if (!cover.empty()) UnitCard::setShade(cell, cover, 20);
}

// The index is checked against m_rows before use, and the unit id is passed on instead of the row,
// so the choice survives a later reordering of the rows.
void ItemUnitListTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    ItemUnitListLayer* layer = m_layer.get();
    int row = static_cast<int>(cell->getIdx());
    if (layer && row >= 0 && row < static_cast<int>(m_rows.size())) layer->onPushedCell(m_rows[static_cast<std::size_t>(row)]);
}

void ItemUnitListTVC::tableCellHighlight(engine::TableView*, engine::TableViewCell* cell) {
    UnitCard::setPressed(cell, true);
}

// ---------------------------------------------------------------- layer

ItemUnitListLayer* ItemUnitListLayer::create(const std::string& unitId, int itemId) {
    auto* layer = new ItemUnitListLayer();
    // Only stored here; onEnter opens the detail of this unit once the screen is built.
    layer->m_unitId = unitId;
    if (!layer->init(itemId)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

ItemUnitListLayer::~ItemUnitListLayer() = default;

// Finds the unit rarity that the item serves, in the row of itemvigilities with the item's own id.
// Without such a row it answers 0, which equals no unit rarity above 0, so those units stay
// refused.
int ItemUnitListLayer::itemRarity(int itemId) {
    engine::Dictionary* row =
        SQLiteManager::sharedInstance()->selectSingleRow("select * from itemvigilities where id == ?", {itemId});
    if (!row || row->count() == 0) return 0;
    return row->valueForKey("cardrarity_id")->intValue();
}

// A null unit gives card_id 0 and no playercard_id; onClickUse tests the unit first, so it does
// not send that.
std::string ItemUnitListLayer::vigilityBody(const Unit* unit) {
    engine::Dictionary* body = engine::Dictionary::create();
    body->setObject(engine::Integer::create(unit ? unit->getCardId() : 0), "card_id");
    body->setObject(engine::Integer::create(1), "quantity");
    // The card id alone leaves the server to choose among copies of one card; it takes this unit when named.
    if (unit) body->setObject(engine::String::create(unit->getUniqueId()), "playercard_id");
    return Utilities::outputDictionary(body);
}

bool ItemUnitListLayer::init(int itemId) {
    if (!engine::Layer::init()) return false;
    m_itemId = itemId;
    // Needed before onEnter builds the table, since each cell compares its unit with this rarity.
    m_itemRarity = itemRarity(itemId);
    UnitIncVigSfxLayer::cacheSsba();
    return true;
}

// Empty means the item can be used. The limit is tested before the rarity: for an item of rarity
// 4, a unit of rarity 3 at rank 5 of 5 gets the limit text, the same unit at rank 2 gets the
// rarity text, and a unit of rarity 4 at rank 2 of 5 gets none.
std::string ItemUnitListLayer::coverText(const Unit* unit) const {
    UnitFacts f = factsOf(unit);
    switch (ItemRules::rankUpOf(m_itemRarity, f.rarity, f.rank, f.limit)) {
        case ItemRules::RankUp::AtLimit: return JP::TXT_ITEM_UNIT_LIST_ALERT_MAX_VIGILITY;
        case ItemRules::RankUp::WrongRarity: return JP::TXT_ITEM_UNIT_LIST_ALERT_RARITY;
        case ItemRules::RankUp::Allowed: break;
    }
    return std::string();
}

void ItemUnitListLayer::onEnter() {
    engine::Layer::onEnter();
    // The layer can enter the stage more than once; without this flag a second entry would add
    // every child again.
    if (m_built) return;
    m_built = true;
    misc::playBgm(kBgm, true);
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -10);
    createUnitSelectionTable();
    // Where the unit list has them: from x 150 and 200 past it, 120 wide, above the cards.
    auto addButton = [this](const char* picture, float left, engine::SEL_CCControlHandler action) {
        engine::ControlButton* button = misc::createControlButton(picture);
        if (!button) return;
        float width = button->getContentSize().width;
        // One scale for both axes brings the picture to 120 units wide and keeps its proportions.
        if (width > 0) button->setScale(misc::getScreenRate(120) / width);
        button->setAnchorPoint(engine::Vec2(0, 0.5f));
        button->setPosition(misc::getScreenXY(left, 590));
        button->addTargetWithActionForControlEvents(this, action, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(button, 5);
    };
    addButton("dlc/unit/button/switchlist_btn.png", 150, engine::cccontrol_selector(&ItemUnitListLayer::onSwitchButton));
    // The left edge is the first button's 150, plus its width of 120 and a gap of 10, so 280.
    addButton("dlc/unit/button/sort_btn.png", 150 + 120 + 10, engine::cccontrol_selector(&ItemUnitListLayer::onSortButton));
    if (ZVLabel* guide = ZVLabel::create(JP::TXT_ITEM_UNIT_LIST_GUIDE, misc::getScreenRate(30))) {
        guide->setPosition(engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.22f)));
        addChild(guide, 5);
    }
    if (HeaderFooterLayer* header = HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_ITEM_UNIT_LIST_TITLE,
                                                              kButtonTypeBack, kCurrentSceneNone)) {
        header->setBackButtonCallback(this, engine::callfunc_selector(&ItemUnitListLayer::onClickBack));
        addChild(header, 10);
    }
    // An empty id, as when no detail is wanted, leaves just the list.
    if (!m_unitId.empty()) showUnitDetailLayer(m_unitId);
}

void ItemUnitListLayer::createUnitSelectionTable() {
    engine::Vec2 cell = misc::getScreenXyIgnoredBorder(175, 370);
    m_controller = std::make_unique<ItemUnitListTVC>(engine::Size(cell.x, cell.y), this);
    // The rows are filled before the table is attached, because the table asks the controller for
    // its number of cells.
    m_controller->makeInitialRows();
    engine::Size view(misc::getScreenXIgnoredBorder(960), misc::getScreenYIgnoredBorder(420));
    engine::Vec2 centre = misc::getScreenCenter();
    TableViewController::TablePlace place;
    place.viewSize = view;
    // Starts 10 units right of the left edge of a 960 wide area around the centre, and 50 units
    // above the vertically centred place. At a scale of 1, a view 420 high gets a y that is 210 -
    // 50 = 160 below the centre.
    place.position = engine::Vec2(centre.x - misc::getScreenRate(480) + misc::getScreenRate(10),
                                  centre.y - view.height / 2 + misc::getScreenRate(50));
    place.z = 2;
    place.direction = engine::ScrollViewDirection::HORIZONTAL;
    place.scrollBarKind = 3;
    place.scrollBarZ = 5;
    m_table = m_controller->attachTable(this, place);
}

void ItemUnitListLayer::onExit() {
    unscheduleAllSelectors();
    // The table works from m_controller, which this layer owns, so the two are parted while the
    // controller still exists.
    TableViewController::detachTable(m_table);
    engine::Layer::onExit();
}

void ItemUnitListLayer::onClickBack() {
    misc::playSe(kTapSe);
    SceneRoad::replaceScene(ItemListScene::create());
}

void ItemUnitListLayer::onClickSwitchList() {
    misc::playSe(kTapSe);
    // The mode has to change before updateCell, as createCellContent reads it while the cells are
    // rebuilt.
    if (m_controller) m_controller->changeModeStatus();
    updateCell();
}

void ItemUnitListLayer::onClickSort() {
    misc::playSe(kTapSe);
    if (UnitSortLayer* sort = UnitSortLayer::create(UnitSortLayer::kOpenerItemUnitList)) addChild(sort, 30);
}

void ItemUnitListLayer::onClickMore(engine::Ref* sender) {
    auto* button = dynamic_cast<engine::Node*>(sender);
    if (!button || !m_controller) return;
    int row = button->getTag() - ItemUnitListTVC::kMoreTagBase;
    // The rows may have been refreshed since the button was made, so its number is checked against
    // the present list.
    if (row < 0 || row >= static_cast<int>(m_controller->rows().size())) return;
    showUnitDetailLayer(m_controller->rows()[static_cast<std::size_t>(row)]);
}

void ItemUnitListLayer::showUnitDetailLayer(const std::string& unitId) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // The item id is written and flushed before the detail layer is created, so that it can
    // already be read from the settings while that layer is set up.
    settings->setIntegerForKey(kUseItemKey, m_itemId);
    settings->flush();
    if (engine::Layer* detail = UnitRoad::createUnitDetailLayer(unitId, UnitRoad::kDetailFromItemUnitList))
        addChild(detail, 20);
}

// Remembers the unit and asks for a yes. The callback of the dialog takes no argument, so
// onClickUse finds the choice in m_chosenUnitId.
void ItemUnitListLayer::onPushedCell(const std::string& unitId) {
    misc::playSe(kAgreeSe);
    m_chosenUnitId = unitId;
    Unit* unit = UnitManager::sharedInstance()->getUnitData(unitId);
    // The same test that shades the cards, so a shaded card gives the tap sound but no dialog.
    if (!unit || !coverText(unit).empty()) return;
    UnitFacts f = factsOf(unit);
    char text[512];
    // The second number is the rank the item would lead to: a unit at rank 2 is shown with 2 and
    // 3.
    std::snprintf(text, sizeof text, JP::TXT_ITEM_UNIT_VIGILITY_CHECK, f.name.c_str(), f.rank, f.rank + 1);
    DialogLayer* dialog = DialogLayer::showDialog(
        text, engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.6f)), kDialogLayerTypeYesNo, this,
        engine::callfunc_selector(&ItemUnitListLayer::onClickUse), nullptr, nullptr,
        engine::String::create("bic/dialog/window/confirmation.png"));
    if (dialog && dialog->getWindow())
        if (engine::Sprite* arrow = engine::Sprite::create("bic/misc/button/arrow_small_r.png")) {
            const engine::Size& w = dialog->getWindow()->getContentSize();
            arrow->setScale(0.5f);
            arrow->setRotation(90);
            // The arrow is placed by a fixed share of the window height and does not follow the
            // text. Adding or removing lines in TXT_ITEM_UNIT_VIGILITY_CHECK means moving it too.
            arrow->setPosition(engine::Vec2(w.width * 0.5f, w.height * 0.412f));
            dialog->getWindow()->addChild(arrow, 5);
        }
}

// Reads the unit again by id, since the store may have changed while the dialog was open. The
// rank-up rule is not tested again here; onPushedCell did that before asking.
void ItemUnitListLayer::onClickUse() {
    Unit* unit = UnitManager::sharedInstance()->getUnitData(m_chosenUnitId);
    if (!unit) return;
    UnitGrowthKit::sendPut(kPath, vigilityBody(unit), kTag, this,
                           engine::network::httpresponse_selector(&ItemUnitListLayer::useRequestComplete));
}

void ItemUnitListLayer::useRequestComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    picojson::value answer;
    // On a false nothing below runs: the stores, the chosen unit and the screen stay as they were.
    if (!UnitGrowthKit::readAnswer(response, answer)) return;
    const picojson::value& playerdata = UnitGrowthKit::part(answer, "playerdata");
    ItemManager::sharedInstance()->initWithJson(UnitGrowthKit::part(playerdata, "playeritems"));
    UnitGrowthKit::applyUnits(playerdata);
    // The store was replaced: the chosen unit is read again by its id.
    Unit* unit = UnitManager::sharedInstance()->getUnitData(m_chosenUnitId);
    // Taken after applyUnits, so the rank in the message is the one the server gave and not the
    // old rank plus one.
    UnitFacts f = factsOf(unit);
    char text[512];
    std::snprintf(text, sizeof text, JP::TXT_ITEM_UNIT_VIGILITY_COMPLETE, f.name.c_str(), f.rank);
    // Kept in a member because the dialog has to wait until the effect calls onIncVigSfxFinished.
    m_message = text;
    UnitIncVigSfxLayer::show(unit ? unit->getCardId() : 0, this,
                             engine::callfunc_selector(&ItemUnitListLayer::onIncVigSfxFinished));
}

void ItemUnitListLayer::onIncVigSfxFinished() {
    std::string message = m_message;
    m_message.clear();
    // Its OK leads to onClickBack, which creates a new item list scene and so leaves this chooser
    // after one use.
    DialogLayer::showDialog(message, engine::Vec2(misc::getScreenWD(0.5f), misc::getScreenHT(0.6f)), kDialogLayerTypeOk,
                            this, engine::callfunc_selector(&ItemUnitListLayer::onClickBack), nullptr, nullptr);
}

// Redraws the cells of the present rows without reading the ids anew; after units were added,
// removed or reordered, refreshDataManager and refreshCell are needed instead. The screen is
// covered for the second until enableUpdateCell runs.
void ItemUnitListLayer::updateCell() {
    if (!m_table || !m_controller) return;
    LightLoadingLayer::show(true, nullptr);
    m_updating = true;
    for (unsigned i = 0; i < m_controller->numberOfCellsInTableView(m_table); ++i) m_table->updateCellAtIndex(i);
    scheduleOnce(engine::schedule_selector(&ItemUnitListLayer::enableUpdateCell), 1.0f);
}

// Takes away the cover that updateCell put up. All three conditions must hold: a redraw is
// pending, a cover is showing and no request is out.
void ItemUnitListLayer::enableUpdateCell(float) {
    // The overlay of a request still in flight stays.
    if (m_updating && LightLoadingLayer::isShow() && !NetworkManager::sharedInstance()->isRequest())
        LightLoadingLayer::hide();
    m_updating = false;
}

void ItemUnitListLayer::refreshCell() {
    // A full reload also asks for the number of cells again, so it suits a changed m_rows.
    if (m_table) m_table->reloadData();
}

// ---------------------------------------------------------------- scene

ItemUnitListScene* ItemUnitListScene::create(int itemId, const std::string& unitId) {
    auto* scene = new ItemUnitListScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    // The layer takes the unit id first and the item id second, the reverse of this method. The
    // scene is already autoreleased here, so when the layer fails it is left to the pool and must
    // not be deleted.
    ItemUnitListLayer* layer = ItemUnitListLayer::create(unitId, itemId);
    if (!layer) return nullptr;
    scene->addChild(layer, 0, kLayerTag);
    return scene;
}

// Finds the layer by the tag given in create; null when no child of that type carries it.
ItemUnitListLayer* ItemUnitListScene::getLayer() const {
    return dynamic_cast<ItemUnitListLayer*>(getChildByTag(kLayerTag));
}
