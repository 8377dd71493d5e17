// The closing-and-opening door that covers a scene change into a battle or
// into another player's base. One layer for the process, lent to the new
// scene for one run; touches on that scene are blocked while it runs.
//
// Timeline (seconds after the new scene entered): 1.0 the closing door plays,
// 1.5 door sound 9023, 2.0 the backdrop clears and the opening door plays,
// 3.0 (battle start only) the mission-start plate shows and fades out, and
// both doors go; kind 3 ends there; kinds 1 and 2 end at 3.7 with voice 000.
#pragma once

#include "engine/scene/Layer.h"

namespace engine {
class Scene;
class Sprite;
}
class SSPlayer;
class SSImageList;

class DoorEffectLayer : public engine::Layer {
public:
    enum NextScene {
        kDoorBattleStart = 1,
        kDoorBattle = 2,
        kDoorVisit = 3,
    };
    static constexpr const char* kAnimationFolder = "dlc/named_ssba/";
    static constexpr const char* kClosingDoorFile = "loading_anime_1.ssba";
    static constexpr const char* kOpeningDoorFile = "loading_anime_2.ssba";
    static constexpr const char* kBackdropPicture = "dlc/misc/bg/matbg.png";
    static constexpr const char* kPlatePicture = "dlc/battle/mission_start.png";
    static constexpr const char* kVideoRecordKey = "video_record";
    static constexpr int kDoorSe = 9023;
    static constexpr int kClosingVoice = 0;
    // Below every other handler of the kit, so nothing on the new scene is
    // touched while the door runs.
    static constexpr int kTouchPriority = -140;

    static DoorEffectLayer* sharedInstance();
    // Replaces the running scene with `scene` and plays the run over it.
    void replaceSceneWithDoor(engine::Scene* scene, NextScene kind);

    ENGINE_CREATE_FUNC(DoorEffectLayer)
    ~DoorEffectLayer() override;
    bool init() override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override { return true; }

    bool isRunningDoor() const { return m_inRun; }
    engine::Scene* getTargetScene() const { return m_targetScene; }
    engine::Node* getBackdrop() const { return m_backdrop; }
    engine::Node* getClosingDoor() const { return m_closingDoor; }
    engine::Node* getOpeningDoor() const { return m_openingDoor; }
    engine::Node* getPlate() const { return m_plate; }

private:
    void stepClose();
    void stepSound();
    void stepOpen();
    void stepPlate();
    void stepRemoveDoors();
    void stepVoiceAndFinish();
    void finish();
    void clearRun();
    engine::Node* makeDoor(const char* file);

    engine::Scene* m_targetScene = nullptr;  // not retained (the director holds it)
    engine::Node* m_openingDoor = nullptr;   // retained
    engine::Node* m_closingDoor = nullptr;   // retained
    engine::Node* m_plate = nullptr;         // retained
    engine::Node* m_backdrop = nullptr;      // retained
    int m_kind = 0;
    bool m_inRun = false;
};
