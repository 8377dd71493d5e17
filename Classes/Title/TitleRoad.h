// The title's face to other areas: the registration of the title screen,
// which every other part reaches by name (Misc/SceneRoad.h).
#pragma once

namespace TitleRoad {

// Registers the title screen (start-up).
void registerScenes();

}  // namespace TitleRoad
