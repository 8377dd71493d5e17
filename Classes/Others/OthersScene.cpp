#include "Others/OthersScene.h"

#include "Misc/misc.h"
#include "Story/StorySelectionScene.h"
#include "Title/SceneRoad.h"
#include "Title/StandInLayer.h"
#include "engine/ui/ControlButton.h"

OthersScene* OthersScene::create() {
    auto* scene = new OthersScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    addStandInLayer(scene, "OthersScene");
    if (engine::ControlButton* story = misc::createControlButton(kStoryButtonPicture)) {
        story->setPosition(misc::getScreenXY(480.0f, 200.0f));
        story->addTargetWithActionForControlEvents(scene, engine::cccontrol_selector(&OthersScene::onPushedStory),
                                                   engine::ControlEvent::TOUCH_UP_INSIDE);
        scene->addChild(story, 10, kStoryButtonTag);
    }
    return scene;
}

void OthersScene::onPushedStory(engine::Ref*, engine::ControlEvent) {
    misc::playSe(9006);
    SceneRoad::replaceScene(StorySelectionScene::create());
}
