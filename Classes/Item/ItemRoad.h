// The item screens' face to other areas.
#pragma once

#include <string>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace ItemRoad {

// The item list.
engine::Scene* createItemListScene();
// The unit chooser of the rank-up with the item `itemId`, with `unitId`'s detail open.
engine::Scene* createItemUnitListScene(int itemId, const std::string& unitId);
// Refreshes the rows of the item unit chooser `node` after a change to its
// units (nothing when `node` is not that chooser); answers whether it was.
bool refreshItemUnitList(engine::Node* node);
// Redraws the cell of the unit shown in the item unit chooser `node`; answers whether it was one.
bool updateItemUnitListCell(engine::Node* node);

}  // namespace ItemRoad
