/*
 * Ties the title destination to a factory that builds a fresh TitleScene each time it is called.
 */
#include "Title/TitleRoad.h"

#include "Misc/SceneRoad.h"
#include "Title/TitleScene.h"

namespace TitleRoad {

void registerScenes() {
    SceneRoad::registerDestination(SceneRoad::kDestinationTitle, "TitleScene",
                                   [](int) -> engine::Scene* { return TitleScene::create(); });
}

}  // namespace TitleRoad
