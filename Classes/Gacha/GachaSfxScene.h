// The draw presentation: after the server has accepted a draw, the lottery
// machine waits for a tap, plays its animation, the branch animations of the
// effect the judge picked (copper, silver or gold), an optional movie and a
// white-out, and then opens the unit-get screen with the drawn units.
#pragma once

#include <string>
#include <vector>

#include "Gacha/GachaRoad.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class SSPlayer;

class GachaSfxLayer : public engine::Layer {
public:
    enum Pattern { kPatternCopper = 1, kPatternSilver = 2, kPatternGold = 3 };
    enum Stage { kStageWaiting, kStageMachine, kStageBranch, kStageBranch2, kStageWhiteOut, kStageDone };

    static constexpr int kFirstSe = 9025;
    static constexpr int kLoopingSe = 9026;
    static constexpr int kMenuBgm = 9013;
    static constexpr int kDrawBgm = 9014;

    static GachaSfxLayer* create(int type);
    ~GachaSfxLayer() override;
    bool init(int type);
    void onEnter() override;

    void onPushedStart(engine::Ref* sender, engine::ControlEvent event);
    void onPushedSwitchPattern();
    void onPushedSwitchPlayVideo();

    // ---- inspection ----
    int getEffect() const { return m_effect; }
    int getPattern() const { return m_pattern; }
    int getType() const { return m_type; }
    bool getMovieFlag() const { return m_movie; }
    Stage getStage() const { return m_stage; }
    // The named animations started so far, in order.
    const std::vector<std::string>& getPlayed() const { return m_played; }
    engine::ControlButton* getStartButton() const { return m_startButton; }
    static std::string machineName(const char* stem, int type);

private:
    void playPutCoinSs(float dt);
    void playSe(float dt);
    void flashEmblem(float dt);
    void playBranchSs(float dt);
    void playBranch2Ss(float dt);
    void playVideo(float dt);
    void whiteOut(float dt);
    void gotoResult(float dt);
    void playSound(int number, float delay);
    SSPlayer* play(const std::string& name);
    void stopLoopingSe();

    std::vector<std::string> m_names;
    SSPlayer* m_emblem = nullptr;
    SSPlayer* m_machine = nullptr;
    SSPlayer* m_whiteOut = nullptr;
    int m_pattern = kPatternCopper;
    int m_type = kGachaTypeCoin;
    engine::Sprite* m_tap = nullptr;
    engine::ControlButton* m_startButton = nullptr;
    int m_nextSe = kFirstSe;
    int m_loopingSe = -1;
    bool m_movie = false;
    int m_effect = 0;
    Stage m_stage = kStageWaiting;
    std::vector<std::string> m_played;
    std::vector<int> m_pendingSounds;
};

class GachaSfxScene : public engine::Scene {
public:
    static GachaSfxScene* create(int type);
    GachaSfxLayer* getLayer() const { return m_layer; }

private:
    GachaSfxLayer* m_layer = nullptr;
};
