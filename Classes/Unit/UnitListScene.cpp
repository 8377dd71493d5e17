#include "Unit/UnitListScene.h"

#include "Title/StandInLayer.h"

UnitListScene* UnitListScene::make(UnitListMode mode) {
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

UnitListScene* UnitListScene::create(UnitListMode mode) { return make(mode); }

UnitListScene* UnitListScene::createFromUnitEdit(int /*deckNo*/, int /*fromPartySelection*/, const std::string& /*unitId*/) {
    return make(kUnitListModePartyEdit);
}

UnitListScene* UnitListScene::createFromEquipment(const std::string& /*unitId*/, UnitListMode mode) { return make(mode); }
