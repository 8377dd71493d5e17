/*
 * Lets the player choose which unit receives one free weapon or force chip, then sends the unit's
 * complete new item list and returns to the equipment list. The table controller turns the
 * player's unit list into rows of ids and builds the cards, asking the layer for each card's
 * refusal mark. A tap comes back to the layer, which asks the same rule again before it builds and
 * sends the request. The answer is taken into the stores before the unit's status is set and the
 * scene is replaced. A single leaving flag keeps a late answer or a second tap from replacing the
 * scene twice.
 */
#include "Equipment/EquipmentUnitListScene.h"

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Equipment/EquipmentKit.h"
#include "Equipment/EquipmentListScene.h"
#include "Equipment/EquipmentRules.h"
#include "Equipment/EquipmentTexts.h"
#include "Misc/BackGroundLayer.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Misc/LayerScene.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "Network/NetworkTexts.h"
#include "Network/ServerConfig.h"
#include "Platform/Utilities.h"
#include "Misc/SceneRoad.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitRoad.h"
#include "Unit/UnitSortLayer.h"
#include "Unit/UnitTexts.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

// ---------------------------------------------------------------- scene

EquipmentUnitListScene* EquipmentUnitListScene::create(int cls, const std::string& itemId) {
    // The lambda holds itemId by reference, so it has to run before this call returns.
    return misc::holdLayer(new EquipmentUnitListScene(), kLayerTag,
                           [cls, &itemId] { return EquipmentUnitListLayer::create(cls, itemId); });
}

// Gives null when no child carries the tag or the child is of another type.
EquipmentUnitListLayer* EquipmentUnitListScene::getLayer() const {
    return dynamic_cast<EquipmentUnitListLayer*>(getChildByTag(kLayerTag));
}

// ---------------------------------------------------------------- controller

EquipmentUnitListTVC::EquipmentUnitListTVC(const engine::Size& cellSize, EquipmentUnitListLayer* layer)
    : TableViewController(cellSize), m_layer(layer) {
    // Filled here so that the rows exist before the layer attaches the table.
    refreshDataManager();
}

// Rebuilds the row ids and the data manager together, so both keep the same length. Entries that
// are no dictionary, have no id or are unknown to the unit store are left out. With the list A,
// unknown B, C the rows become A, C while the data manager receives 0 and 2.
void EquipmentUnitListTVC::refreshDataManager() {
    m_rows.clear();
    getDataManager()->removeAllData();
    // Both collections are already cleared, so without a list the table is empty instead of
    // showing old rows.
    engine::Array* list = Player::sharedInstance()->getPlayerUnit();
    if (!list) return;
    int index = 0;
    for (engine::Ref* object : *list) {
        auto* d = engine::as<engine::Dictionary>(object);
        std::string id = d ? d->valueForKey("id")->getString() : std::string();
        if (!id.empty() && UnitManager::sharedInstance()->getUnitData(id)) {
            m_rows.push_back(id);
            getDataManager()->AddData(index);
        }
        // Counts skipped entries too, which keeps the stored number a position in the player's
        // list and not a row number.
        ++index;
    }
}

// Looks the unit up by id at each call instead of keeping pointers; a row out of range gives null,
// and callers have to test for it.
Unit* EquipmentUnitListTVC::unitAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return UnitManager::sharedInstance()->getUnitData(m_rows[static_cast<std::size_t>(row)]);
}

unsigned EquipmentUnitListTVC::numberOfCellsInTableView(engine::TableView*) { return static_cast<unsigned>(m_rows.size()); }

engine::TableViewCell* EquipmentUnitListTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    // A reused cell still holds the card of another row, which would show through under the new
    // one.
    if (cell) cell->removeAllChildrenWithCleanup(true);
    else cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    Unit* unit = unitAt(static_cast<int>(idx));
    // A row whose unit cannot be found keeps its place as an empty cell, so the rows after it do
    // not shift.
    if (!unit) return cell;
    UnitCard::Style style;
    style.baseCardPicture = true;
    UnitCard::build(cell, unit, m_robotForm, style);
    // The mark is worked out at each build, so a reload is enough to show changed fittings. The
    // layer is held weakly and may be gone.
    if (EquipmentUnitListLayer* layer = m_layer.get()) {
        std::string mark = layer->markOf(unit->getUniqueId());
        if (!mark.empty()) UnitCard::setShade(cell, mark, 20);
    }
    return cell;
}

void EquipmentUnitListTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    if (EquipmentUnitListLayer* layer = m_layer.get()) layer->onCardTapped(static_cast<int>(cell->getIdx()));
}

void EquipmentUnitListTVC::tableCellHighlight(engine::TableView*, engine::TableViewCell* cell) {
    UnitCard::setPressed(cell, true);
}

// ---------------------------------------------------------------- layer

EquipmentUnitListLayer* EquipmentUnitListLayer::create(int cls, const std::string& itemId) {
    auto* layer = new EquipmentUnitListLayer();
    if (!layer->init(cls, itemId)) {
        // Deleted directly because the layer has not been handed to the autorelease pool yet.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The children go first: the table draws its cells from the controller, and members are destroyed
// before the base class lets go of its children.
EquipmentUnitListLayer::~EquipmentUnitListLayer() {
    removeAllChildren();
    m_controller.reset();
}

bool EquipmentUnitListLayer::init(int cls, const std::string& itemId) {
    if (!engine::Layer::init()) return false;
    // Every later rule call passes this class on, so other values stop here and create() returns
    // null.
    if (cls != kEquipmentListClassWeapon && cls != kEquipmentListClassForceChip) return false;
    m_class = cls;
    m_itemId = itemId;
    if (BackGroundLayer* background = BackGroundLayer::create()) addChild(background, -1);

    m_controller = std::make_unique<EquipmentUnitListTVC>(UnitCard::tableCellSize(), this);
    m_tableView = m_controller->attachTable(this, UnitCard::tablePlace());
    // Makes one control button; width is the wanted width in design units, and 0 keeps the
    // picture's own size. Gives null when the button cannot be made.
    auto button = [this](const char* picture, const engine::Vec2& at, engine::SEL_CCControlHandler handler, int tag,
                         float width) {
        engine::ControlButton* b = misc::createControlButton(picture);
        if (!b) return b;
        float w = b->getContentSize().width;
        // The scale is wanted width over natural width: where getScreenRate(120) is 120, a picture
        // 240 wide gets 0.5. The test on w avoids a division by zero.
        if (width > 0 && w > 0) b->setScale(misc::getScreenRate(width) / w);
        b->setPosition(at);
        b->addTargetWithActionForControlEvents(this, handler, engine::ControlEvent::TOUCH_UP_INSIDE);
        addChild(b, 5, tag);
        return b;
    };
    button("dlc/unit/button/switchlist_btn.png", misc::getScreenXY(150 + 60, 590),
           cccontrol_selector(&EquipmentUnitListLayer::onSwitchList), -1, 120);
    button("dlc/unit/button/sort_btn.png", misc::getScreenXY(200 + 130, 590), cccontrol_selector(&EquipmentUnitListLayer::onSort),
           -1, 120);
    if (engine::ControlButton* back = button("dlc/header_footer/back.png", misc::getScreenXY(80, 610),
                                             cccontrol_selector(&EquipmentUnitListLayer::onBack), kBackButtonTag, 0))
        (void)back;
    if (HeaderFooterLayer* header =
            HeaderFooterLayer::create(true, kHeaderTypeTitleOnly, JP::TXT_UNIT_LIST_TITLE, kButtonTypeNone, kCurrentSceneNone))
        addChild(header, 10);
    return true;
}

void EquipmentUnitListLayer::onEnter() {
    engine::Layer::onEnter();
    misc::playBgm(kBgm, true);
}

void EquipmentUnitListLayer::onExit() {
    // Set before anything is taken down, so an answer arriving after this point can no longer
    // replace the scene through goBack().
    m_leaving = true;
    unscheduleAllSelectors();
    TableViewController::detachTable(m_tableView);
    engine::Layer::onExit();
}

// Uses the same rule as onCardTapped(), so a marked card is also a refused one; an empty string
// means the item fits.
std::string EquipmentUnitListLayer::markOf(const std::string& unitId) const {
    switch (EquipmentRules::refusalOf(m_class, unitId, m_itemId)) {
        case EquipmentRules::kSlotsFull:
            return JP::TXT_PICKER_SLOTS_FULL_MARK;
        case EquipmentRules::kSameKind:
            return m_class == kEquipmentListClassWeapon ? JP::TXT_PICKER_SAME_WEAPON_MARK : JP::TXT_PICKER_SAME_CHIP_MARK;
        default:
            return std::string();
    }
}

void EquipmentUnitListLayer::onCardTapped(int row) {
    Unit* unit = m_controller ? m_controller->unitAt(row) : nullptr;
    if (!unit) return;
    misc::playSe(kAgreeSe);
    // Asked again instead of relying on the drawn mark, because the fittings may have changed
    // since the cell was built.
    switch (EquipmentRules::refusalOf(m_class, unit->getUniqueId(), m_itemId)) {
        case EquipmentRules::kSlotsFull:
            DialogLayer::showDialog(JP::TXT_PICKER_SLOTS_FULL, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr,
                                    nullptr, nullptr, nullptr);
            return;
        case EquipmentRules::kSameKind:
            DialogLayer::showDialog(JP::TXT_PICKER_SAME_KIND, misc::getScreenCenter(), kDialogLayerTypeOk, nullptr, nullptr,
                                    nullptr, nullptr);
            return;
        default:
            onPushedCell(unit->getUniqueId());
    }
}

void EquipmentUnitListLayer::onPushedCell(const std::string& unitId) {
    // Only a free item still held is placed.
    if (!EquipmentRules::isHeld(m_class, m_itemId) || !EquipmentRules::carrierOf(m_class, m_itemId).empty()) return;
    misc::playSe(kAgreeSe);
    m_unitId = unitId;
    // The request replaces the unit's whole list, so the items already fitted must be sent along.
    // A unit with a and b that takes c sends a, b, c; sending c alone would drop the other two.
    m_equipList = EquipmentRules::itemsOfUnit(m_class, unitId);
    m_equipList.push_back(m_itemId);
    putEquip();
}

// Describes the fitting as a plan without a moved item, so the body holds one card entry: this
// unit with its new list.
void EquipmentUnitListLayer::putEquip() {
    EquipmentRules::EquipPlan plan;
    plan.action = EquipmentRules::kEquipNow;
    plan.carrier = m_unitId;
    plan.list = m_equipList;
    m_lastBody = EquipmentRules::equipBody(m_class, plan, m_unitId);
    EquipmentKit::sendEquip(m_lastBody, this, engine::network::httpresponse_selector(&EquipmentUnitListLayer::putEquipComplete));
}

void EquipmentUnitListLayer::putEquipComplete(engine::network::HttpClient*, engine::network::HttpResponse* response) {
    if (!EquipmentKit::takeEquipAnswer(response)) return;
    // The unit is found again by id after the answer has been taken, so no pointer is kept across
    // the request and the status is set on the current fittings. A failed answer returns earlier
    // and leaves the picker open.
    if (Unit* unit = UnitManager::sharedInstance()->getUnitData(m_unitId)) unit->setStatus();
    goBack();
}

void EquipmentUnitListLayer::goBack() {
    if (m_leaving) return;
    if (engine::Scene* list = EquipmentListScene::create(m_class, "", kEquipmentListFromOthers)) {
        // Set only once the list scene exists; if it cannot be created, the picker stays usable
        // and back can be tapped again.
        m_leaving = true;
        SceneRoad::replaceScene(list);
    }
}

void EquipmentUnitListLayer::refreshCell() {
    if (m_tableView) m_tableView->reloadData();
}

void EquipmentUnitListLayer::updateCell() {
    EquipmentKit::reloadInPlace(m_tableView);
    // Dropping the pending call first restarts the delay, so after quick repeated switches the
    // overlay goes one second after the last one.
    unschedule(schedule_selector(&EquipmentUnitListLayer::enableUpdateCell));
    scheduleOnce(schedule_selector(&EquipmentUnitListLayer::enableUpdateCell), 1.0f);
}

void EquipmentUnitListLayer::enableUpdateCell(float) { EquipmentKit::hideOwnOverlay(m_busy); }

// The order argument is not used: the rows are read again from the player's list and take whatever
// order it has then.
bool EquipmentUnitListLayer::sortingItems(int) {
    if (m_controller) m_controller->refreshDataManager();
    refreshCell();
    return true;
}

void EquipmentUnitListLayer::onSwitchList(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    if (m_controller) m_controller->changeModeStatus();
    // Remembered only when this layer put the overlay up; one that was already showing belongs to
    // another caller and is left alone.
    if (!LightLoadingLayer::isShow()) m_busy.reset(LightLoadingLayer::show(true, nullptr));
    updateCell();
}

void EquipmentUnitListLayer::onSort(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kTapSe);
    // Depth 50 puts the popup over the buttons at 5 and the header at 10; the unit detail goes
    // higher still, at 100.
    if (UnitSortLayer* sort = UnitSortLayer::create(UnitSortLayer::kOpenerEquipTarget)) addChild(sort, 50);
}

void EquipmentUnitListLayer::onBack(engine::Ref*, engine::ControlEvent) {
    misc::playSe(kCancelSe);
    goBack();
}

void EquipmentUnitListLayer::onMore(engine::Ref* sender, engine::ControlEvent) {
    auto* node = dynamic_cast<engine::Node*>(sender);
    // The row names its unit (a row index into the player's list could name another one).
    Unit* unit = node && m_controller ? m_controller->unitAt(node->getTag() - 400) : nullptr;
    if (unit) showUnitDetailLayer(unit->getUniqueId());
}

void EquipmentUnitListLayer::showUnitDetailLayer(const std::string& unitId) {
    if (engine::Layer* detail = UnitRoad::createUnitDetailLayer(unitId, UnitRoad::kDetailFromEquipTarget)) addChild(detail, 100);
}
