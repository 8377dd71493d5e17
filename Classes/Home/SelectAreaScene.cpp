#include "Home/SelectAreaScene.h"

#include "Title/StandInLayer.h"

int SelectAreaScene::getPlayerQuestAreaNo() { return 1; }

SelectAreaScene* SelectAreaScene::create(int areaNo) {
    auto* scene = new SelectAreaScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    scene->m_areaNo = areaNo;
    addStandInLayer(scene, "SelectAreaScene");
    return scene;
}
