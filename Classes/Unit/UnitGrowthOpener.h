// What the windows over a unit (detail, training, customisation, sale) ask
// of the screen that opened them once they change the stores: each call finds
// the kind of opener the window lies on (its parent) and does nothing on
// another kind.
#pragma once

namespace engine {
class Node;
}

namespace UnitGrowthOpener {

// The unit lists re-sort and rebuild their cells (unit list, equip-target
// picker, item unit list).
void updateCell(engine::Node* opener);
// The unit list reloads its rows from the stores and empties its sale selection.
void refreshCell(engine::Node* opener);
// The unit list rebuilds its list of units.
void refreshDataManager(engine::Node* opener);
// The unit list rewrites its unit count.
void refreshUnitAmount(engine::Node* opener);
// Party editing rebuilds its party slots.
void refreshPartySelectionUI(engine::Node* opener);

}  // namespace UnitGrowthOpener
