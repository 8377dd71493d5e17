/*
 * Passes refresh requests from a popup to the screen that opened it, without the popup knowing its
 * class. Each function finds the opener's type with a dynamic cast and does nothing for a null or
 * unrelated node.
 */
#include "Unit/UnitGrowthOpener.h"

#include "Item/ItemRoad.h"
#include "Unit/UnitEditScene.h"
#include "Unit/UnitListScene.h"
#include "Unit/UnitListTVC.h"
#include "engine/scene/Node.h"

// The equip-target picker is not built yet: its windows find no opener of that kind.

namespace UnitGrowthOpener {

namespace {
UnitListLayer* list(engine::Node* opener) { return dynamic_cast<UnitListLayer*>(opener); }
}  // namespace

// The item road call gets the opener whatever its type, not only when it is a unit list.
void updateCell(engine::Node* opener) {
    if (UnitListLayer* l = list(opener)) l->updateCell();
    ItemRoad::updateItemUnitListCell(opener);
}

void refreshCell(engine::Node* opener) {
    if (UnitListLayer* l = list(opener)) l->refreshCell();
}

void refreshDataManager(engine::Node* opener) {
    if (UnitListLayer* l = list(opener))
        if (UnitListTVC* controller = l->getController()) controller->refreshDataManager();
}

void refreshUnitAmount(engine::Node* opener) {
    if (UnitListLayer* l = list(opener)) l->refreshUnitAmount();
}

void refreshPartySelectionUI(engine::Node* opener) {
    if (auto* edit = dynamic_cast<UnitEditLayer*>(opener)) edit->refreshPartySelectionUI();
}

}  // namespace UnitGrowthOpener
