#include "Home/MypageScene.h"

#include "Misc/ZVLabel.h"
#include "Misc/misc.h"

bool MypageLayer::init() {
    if (!engine::Layer::init()) return false;
    ZVLabel* name = ZVLabel::create("MypageScene", misc::getScreenRate(32.0f));
    if (name) {
        name->setPosition(misc::getScreenCenter());
        addChild(name);
    }
    return true;
}

MypageScene* MypageScene::create() {
    auto* scene = new MypageScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    if (MypageLayer* layer = MypageLayer::create()) scene->addChild(layer);
    return scene;
}
