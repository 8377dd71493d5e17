#include "Battle/BattleScene.h"

#include "Title/StandInLayer.h"

BattleScene* BattleScene::create() {
    auto* scene = new BattleScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    addStandInLayer(scene, "BattleScene");
    return scene;
}
