// Developer screen: opens the early friend and invitation layers, which
// nothing else opens.
#pragma once

#include "Misc/DeveloperTestLayer.h"

class FriendPrototypeLayer : public DeveloperTestLayer {
public:
    ENGINE_CREATE_FUNC(FriendPrototypeLayer)
    bool init() override;
    void onPushedInvite(engine::Ref* sender, engine::ControlEvent event);
    void onPushedList(engine::Ref* sender, engine::ControlEvent event);
    void onPushedNotAccepted(engine::Ref* sender, engine::ControlEvent event);
    void onPushedSerial(engine::Ref* sender, engine::ControlEvent event);
    void onSelected(engine::Ref* name);
};

// Holds no state and is not itself a scene. create has DeveloperTestLayer build an engine scene
// for a FriendPrototypeLayer and returns that, so the caller gets a plain engine::Scene and no
// FriendPrototypeScene object is made.
class FriendPrototypeScene {
public:
    static engine::Scene* create() { return DeveloperTestLayer::sceneOf<FriendPrototypeLayer>(); }
};
