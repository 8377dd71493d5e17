#include "Others/OthersScene.h"

#include "Title/StandInLayer.h"

OthersScene* OthersScene::create() {
    auto* scene = new OthersScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    addStandInLayer(scene, "OthersScene");
    return scene;
}
