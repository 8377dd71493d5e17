// The others menu. For now the scene shows its name, with the story replay
// entry the menu will hold among its others.
#pragma once

#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

class OthersScene : public engine::Scene {
public:
    static constexpr int kStoryButtonTag = 20;
    static constexpr const char* kStoryButtonPicture = "dlc/menu/story.png";
    static OthersScene* create();
    // The story replay list.
    void onPushedStory(engine::Ref* sender, engine::ControlEvent event);
};
