/*
 * Opens the two item screens for callers that see only engine types, and tells by dynamic_cast
 * whether a node is the unit chooser.
 */
#include "Item/ItemRoad.h"

#include "Item/ItemListScene.h"
#include "Item/ItemUnitListScene.h"

namespace ItemRoad {

engine::Scene* createItemListScene() { return ItemListScene::create(); }

engine::Scene* createItemUnitListScene(int itemId, const std::string& unitId) {
    return ItemUnitListScene::create(itemId, unitId);
}

bool refreshItemUnitList(engine::Node* node) {
    auto* list = dynamic_cast<ItemUnitListLayer*>(node);
    if (!list) return false;
    // The row ids are rebuilt before the reload, because the table takes its cell count from them.
    if (ItemUnitListTVC* rows = list->getItemUnitListTVC()) rows->refreshDataManager();
    list->refreshCell();
    return true;
}

bool updateItemUnitListCell(engine::Node* node) {
    auto* list = dynamic_cast<ItemUnitListLayer*>(node);
    if (!list) return false;
    list->updateCell();
    return true;
}

}  // namespace ItemRoad
