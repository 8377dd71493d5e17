#include "Gacha/GachaMenuScene.h"

#include "Title/StandInLayer.h"

GachaMenuScene* GachaMenuScene::create(bool lastTab) {
    auto* scene = new GachaMenuScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_lastTab = lastTab;
    addStandInLayer(scene, "GachaMenuScene");
    return scene;
}
