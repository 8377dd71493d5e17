/*
 * Feeds the unit list's table from rows copied out of the player's unit list, and builds a card
 * for whichever row the table asks for. A row keeps the unit's id, so the unit is looked up again
 * whenever a card is built. The layer is held weakly: it adds its own marks to a finished card and
 * receives the taps.
 */
#include "Unit/UnitListTVC.h"

#include "Data/Player.h"
#include "Data/PlayerModel.h"
#include "Data/Unit.h"
#include "Data/UnitManager.h"
#include "Misc/misc.h"
#include "Unit/UnitCard.h"
#include "Unit/UnitListScene.h"
#include "engine/base/Values.h"
#include "engine/ui/ControlButton.h"
#include "engine/ui/TableView.h"

UnitListTVC::UnitListTVC(const engine::Size& cellSize, UnitListLayer* layer)
    : TableViewController(cellSize), m_layer(layer) {
    refreshDataManager();
}

void UnitListTVC::refreshDataManager() {
    m_rows.clear();
    getDataManager()->removeAllData();
    engine::Array* list = Player::sharedInstance()->getPlayerUnit();
    if (!list) return;
    UnitManager* units = UnitManager::sharedInstance();
    int index = 0;
    for (engine::Ref* object : *list) {
        auto* d = engine::as<engine::Dictionary>(object);
        std::string id = d ? d->valueForKey("id")->getString() : std::string();
        // The index advances past left-out entries too, so it stays the place in the player's
        // list: with the second of three units unknown, rows 0 and 1 hold places 0 and 2.
        if (!id.empty() && units->getUnitData(id)) {
            m_rows.push_back({id, index});
            getDataManager()->AddData(index);
        }
        ++index;
    }
}

Unit* UnitListTVC::unitAt(int row) const {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return nullptr;
    return UnitManager::sharedInstance()->getUnitData(m_rows[static_cast<std::size_t>(row)].id);
}

int UnitListTVC::rowOf(const std::string& id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return static_cast<int>(i);
    return -1;
}

unsigned UnitListTVC::numberOfCellsInTableView(engine::TableView*) { return static_cast<unsigned>(m_rows.size()); }

engine::TableViewCell* UnitListTVC::tableCellAtIndex(engine::TableView* table, unsigned idx) {
    // A reused cell still carries its former card, so its children go first; otherwise two cards
    // would lie on top of each other.
    engine::TableViewCell* cell = table ? table->dequeueCell() : nullptr;
    if (cell) cell->removeAllChildrenWithCleanup(true);
    else cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    cell->setContentSize(getCellSize());
    Unit* unit = unitAt(static_cast<int>(idx));
    // A unit gone from the store leaves an empty cell, so the table still gets one for this row.
    if (!unit) return cell;
    ++m_built;
    UnitCard::build(cell, unit, m_robotForm);
    if (engine::ControlButton* more = misc::createControlButton("dlc/unitList/more_btn.png")) {
        float width = more->getContentSize().width;
        // The button takes 70% of the cell's width: a picture 200 wide in a cell of 100 is scaled
        // by 0.35.
        if (width > 0) more->setScale(getCellSize().width * 0.7f / width);
        more->setPosition(engine::Vec2(getCellSize().width * 0.5f, misc::getScreenRate(26)));
        more->setTouchPriority(kMoreTouchPriority);
        if (UnitListLayer* layer = m_layer.get())
            more->addTargetWithActionForControlEvents(layer, cccontrol_selector(&UnitListLayer::onMore),
                                                      engine::ControlEvent::TOUCH_UP_INSIDE);
        // The tag carries the row, so row 7 gives 407.
        cell->addChild(more, 4, kMoreButtonTag + static_cast<int>(idx));
    }
    if (UnitListLayer* layer = m_layer.get()) layer->decorateCard(cell, static_cast<int>(idx), unit);
    return cell;
}

void UnitListTVC::tableCellTouched(engine::TableView*, engine::TableViewCell* cell) {
    if (!cell) return;
    if (UnitListLayer* layer = m_layer.get()) layer->onCardTapped(static_cast<int>(cell->getIdx()));
}

void UnitListTVC::tableCellHighlight(engine::TableView*, engine::TableViewCell* cell) { UnitCard::setPressed(cell, true); }
