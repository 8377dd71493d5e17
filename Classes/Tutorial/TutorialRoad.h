// The tutorial's face to other areas besides its hooks (TutorialLayer,
// TutorialDirector): the registration of the first-unit choice, reached by
// name (Misc/SceneRoad.h), and of the kit's line to the tutorial
// (Misc/TutorialLink.h).
#pragma once

namespace TutorialRoad {

// Registers the tutorial's screens and the kit's line to it (start-up).
void registerScenes();

}  // namespace TutorialRoad
