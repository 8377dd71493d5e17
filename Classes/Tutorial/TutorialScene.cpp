#include "Tutorial/TutorialScene.h"

#include "Title/StandInLayer.h"

TutorialScene* TutorialScene::create() {
    auto* scene = new TutorialScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    addStandInLayer(scene, "TutorialScene");
    return scene;
}
