#include "Title/TitleScene.h"

#include "Misc/ZVLabel.h"
#include "Misc/misc.h"

bool TitleLayer::init() {
    if (!engine::Layer::init()) return false;
    ZVLabel* name = ZVLabel::create("TitleScene", misc::getScreenRate(32.0f));
    if (name) {
        name->setPosition(misc::getScreenCenter());
        addChild(name);
    }
    return true;
}

TitleScene* TitleScene::create() {
    auto* scene = new TitleScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    if (TitleLayer* layer = TitleLayer::create()) scene->addChild(layer, 0, kTitleLayerTag);
    return scene;
}
