#include "Unit/UnitListScene.h"

#include "Title/StandInLayer.h"

UnitListScene* UnitListScene::create(UnitListMode mode) {
    auto* scene = new UnitListScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_mode = mode;
    addStandInLayer(scene, "UnitListScene");
    return scene;
}
