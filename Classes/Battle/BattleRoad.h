// The battle's face to other areas: the registration of the battle of the
// selected quest and of the developer's battle check, reached by name
// (Misc/SceneRoad.h).
#pragma once

namespace BattleRoad {

// Registers the battle screens reached by name (start-up).
void registerScenes();

}  // namespace BattleRoad
