// Developer screen: steps through the motions of a unit's animation files,
// flips them and checks the effect point.
#pragma once

#include <string>

#include "Misc/DeveloperTestLayer.h"

namespace engine {
class LabelTTF;
}
class SSPlayer;

// Holds the screen's whole state: a unit number, a motion index and three switches. The index must
// stay below getMotionCount, which depends on the unit, so a change of unit has to go through
// showUnit.
class MotionCheckLayer : public DeveloperTestLayer {
public:
    ENGINE_CREATE_FUNC(MotionCheckLayer)
    bool init() override;
    void update(float dt) override;
    // The name of motion `index` (0 to 43), or empty.
    static std::string motionName(int index);
    void onPushedSetId(engine::Ref* sender, engine::ControlEvent event);
    void onIdEntered(engine::Ref* text);
    void onPushedPrevId(engine::Ref* sender, engine::ControlEvent event);
    void onPushedNextId(engine::Ref* sender, engine::ControlEvent event);
    void onPushedPrev(engine::Ref* sender, engine::ControlEvent event);
    void onPushedNext(engine::Ref* sender, engine::ControlEvent event);
    void onPushedReverse(engine::Ref* sender, engine::ControlEvent event);
    void onPushedEffectPoint(engine::Ref* sender, engine::ControlEvent event);
    void onPushedExit(engine::Ref* sender, engine::ControlEvent event);
    void checkEffect();

    int getUnitId() const { return m_id; }
    int getMotion() const { return m_motion; }
    // Used as the modulus when stepping, so stepping backwards from 0 ends at 43 or 21.
    int getMotionCount() const { return m_reversed ? 44 : 22; }
    SSPlayer* getPlayer() const { return m_player; }

private:
    // The three helpers form a chain: showUnit calls playMotion, which calls refreshLabels. Call
    // the first one that covers what has changed.
    void showUnit();
    void playMotion();
    void refreshLabels();
    int m_id = 1;
    int m_motion = 0;
    // Whether the unit has reversed motion files, found out by showUnit; the user's own mirroring
    // is m_flipped.
    bool m_reversed = false;
    bool m_flipped = false;
    bool m_checking = false;
    // Null whenever the current motion could not be loaded, so each use tests it.
    SSPlayer* m_player = nullptr;  // child
    engine::LabelTTF* m_reverseLabel = nullptr;
    engine::LabelTTF* m_idLabel = nullptr;
    engine::LabelTTF* m_nameLabel = nullptr;
    engine::LabelTTF* m_motionLabel = nullptr;
    engine::LabelTTF* m_effectLabel = nullptr;
};

// Has no state of its own; it only wraps the layer in a scene.
class MotionCheckScene {
public:
    static engine::Scene* create() { return DeveloperTestLayer::sceneOf<MotionCheckLayer>(); }
};
