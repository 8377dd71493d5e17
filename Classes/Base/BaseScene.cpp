#include "Base/BaseScene.h"

#include "Title/StandInLayer.h"

int BaseScene::m_friendGauge = 0;

BaseScene* BaseScene::create(bool dawn) {
    auto* scene = new BaseScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_dawn = dawn;
    addStandInLayer(scene, "BaseScene");
    return scene;
}
