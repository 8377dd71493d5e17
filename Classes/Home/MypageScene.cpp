#include "Home/MypageScene.h"

#include "Misc/HeaderFooter/HeaderFooterLayer.h"
#include "Title/StandInLayer.h"

MypageScene* MypageScene::create() {
    auto* scene = new MypageScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    addStandInLayer(scene, "MypageScene");
    // The footer leads on from the stand-in home (its mission button opens the area map); its back
    // button and back key do what the stand-in's do (back to the screen before).
    auto* standIn = dynamic_cast<StandInLayer*>(scene->getChildren().empty() ? nullptr : scene->getChildren().back());
    if (HeaderFooterLayer* footer =
            HeaderFooterLayer::create(true, kHeaderTypeExpAp, "マイページ", kButtonTypeBack, kCurrentSceneMypage)) {
        if (standIn) footer->setBackButtonCallback(standIn, engine::callfunc_selector(&StandInLayer::onBack));
        scene->addChild(footer, 10);
    }
    return scene;
}
