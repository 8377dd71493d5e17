/*
 * Builds an autoreleased scene and adds one battle layer with tag 1 if that layer was created.
 */
#include "Battle/BattleScene.h"

#include "Battle/BattleLayer.h"

BattleScene* BattleScene::create() {
    auto* scene = new BattleScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    if (BattleLayer* layer = BattleLayer::create()) scene->addChild(layer, 0, 1);
    return scene;
}
