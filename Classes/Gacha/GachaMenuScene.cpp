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

GachaMenuScene* GachaMenuScene::createWithCurrencyTab(int tab) {
    GachaMenuScene* scene = create(false);
    if (scene) scene->m_currencyTab = tab;
    return scene;
}
