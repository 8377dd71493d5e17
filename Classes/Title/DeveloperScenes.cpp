#include "Title/DeveloperScenes.h"

#include "Battle/BattleCheckScene.h"
#include "Friend/FriendPrototypeScene.h"
#include "Mission/ChainMissionSelectionScene.h"
#include "Mission/DifficultySelectionLayer.h"
#include "Mission/TodayEventsMissionLayer.h"
#include "Others/BaseBgTestScene.h"
#include "Others/CommandSkillTestScene.h"
#include "Others/MotionCheckScene.h"
#include "Others/SsbaTestScene.h"
#include "Others/UniteSkillTestScene.h"
#include "Tutorial/SelectFirstUnitScene.h"
#include "engine/scene/Scene.h"

namespace DeveloperScenes {

bool isMenuEnabled() {
#ifdef ROBOLANE_DEVELOPER_SCREENS
    return true;
#else
    return false;
#endif
}

engine::Scene* battleCheck() { return BattleCheckScene::create(); }
engine::Scene* ssbaTest() { return SsbaTestScene::create(); }
engine::Scene* commandSkillTest() { return CommandSkillTestScene::create(); }
engine::Scene* uniteSkillTest() { return UniteSkillTestScene::create(); }
engine::Scene* baseBgTest() { return BaseBgTestScene::create(); }
engine::Scene* motionCheck() { return MotionCheckScene::create(); }
engine::Scene* firstUnitSelection() { return SelectFirstUnitScene::create(); }
engine::Scene* todayEventsMission() {
    TodayEventsMissionLayer* layer = TodayEventsMissionLayer::create();
    engine::Scene* scene = layer ? engine::Scene::create() : nullptr;
    if (scene) scene->addChild(layer);
    return scene;
}
engine::Scene* difficultySelection() {
    engine::Scene* scene = DifficultySelectionLayer::createScene();
    if (scene)
        if (auto* layer = dynamic_cast<DifficultySelectionLayer*>(scene->getChildren().front()))
            layer->setMisssionId(1);
    return scene;
}
engine::Scene* chainMissionSelection() { return ChainMissionSelectionScene::create(); }
engine::Scene* friendPrototypes() { return FriendPrototypeScene::create(); }

}  // namespace DeveloperScenes
