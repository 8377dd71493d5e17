#include "Home/MypageScene.h"

#include "Title/StandInLayer.h"

MypageScene* MypageScene::create() {
    auto* scene = new MypageScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    addStandInLayer(scene, "MypageScene");
    return scene;
}
