#include "Unit/UnitGrowthOpener.h"

#include "engine/scene/Node.h"

namespace UnitGrowthOpener {

void updateCell(engine::Node*) {}
void refreshCell(engine::Node*) {}
void refreshDataManager(engine::Node*) {}
void refreshUnitAmount(engine::Node*) {}
void refreshPartySelectionUI(engine::Node*) {}

}  // namespace UnitGrowthOpener
