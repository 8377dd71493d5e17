// The battle screen's one layer and what it draws.
//
// The rules live in battle::BattleModel, plain state stepped at a fixed
// 1/60 s. The layer builds the model from the stage the loader gathers
// (master rows, party, resume store), steps it from the engine's per-frame
// update at a fixed 60 Hz whatever the display's rate, and draws what the
// model holds: the background strips, the units and bases with their motion
// players, the bases' hit-point bars, the boss gauge, the party panels and
// the presentation effects of the model's events (wave intro, boss warning,
// attack and hit effects, sounds, status marks). No rule runs here.
//
// Nodes are held by direct reference (no tag look-ups): unit views are keyed
// by the model's unit, boss gauges by the boss.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Battle/BattleModel.h"
#include "engine/scene/Layer.h"

namespace engine {
class LabelBMFont;
class LabelTTF;
class LayerColor;
class Scale9Sprite;
class Sprite;
}  // namespace engine
class BattleUnitView;
class ScrollLayer;
class SSPlayer;
class ZVLabel;

class BattleLayer : public engine::Layer {
public:
    static constexpr int kTouchPriority = -129;
    static constexpr float kFrameTime = battle::BattleModel::kFrameTime;
    // A stalled frame runs at most this many steps; the rest of the time is dropped.
    static constexpr int kMaxStepsPerFrame = 8;
    static constexpr int kRaidCategory = 6;
    // The bases' and the boss's hit-point bars: background and bar sizes,
    // doubled on screens wider than 1136 points.
    struct BarSizes {
        float bgWidth, bgHeight, barWidth, barHeight;
    };
    static BarSizes baseBarSizes();

    static BattleLayer* create();
    BattleLayer();
    ~BattleLayer() override;
    bool init() override;
    // Builds the battle from a stage gathered elsewhere (tests, benchmarks);
    // init() gathers it from the master data and the stores.
    bool initWithStage(const battle::BattleStage& stage, const std::string& loadError,
                       const battle::BattleConfig* config = nullptr);

    void onEnter() override;
    void onExit() override;
    // The engine's per-frame update: runs as many fixed steps of the model as
    // the real time since the last frame holds, then draws.
    void update(float dt) override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void keyBackClicked() override;

    battle::BattleModel& model() { return *m_model; }
    const battle::BattleModel& model() const { return *m_model; }
    // Model steps run so far by the frame loop.
    int stepsRun() const { return m_stepsRun; }
    bool isShowingError() const { return m_errorShown; }

    // Drawing of a model unit (null when it has none).
    BattleUnitView* viewOf(const battle::BattleUnit* unit) const;
    std::size_t viewCount() const { return m_views.size(); }
    engine::Layer* charaLayer() const { return m_charaLayer; }
    ScrollLayer* backStrip() const { return m_bgBack; }
    engine::Node* panel(int slot) const { return slot >= 0 && slot < 5 ? m_panels[slot].node : nullptr; }
    engine::Scale9Sprite* enemyBaseHpBar() const { return m_enemyBaseHpBar; }
    engine::Scale9Sprite* playerBaseHpBar() const { return m_playerBaseHpBar; }

    // ---- presentation (what the model's events show) ----
    void setStageInfo(int bgNo);
    void setBaseStatus();
    void setDeckInfo();
    void updatePlayerBaseDispHp();
    void updateEnemyBaseDispHp();
    void updateEnemyBossDispHp(const battle::BattleUnit* boss);
    void enableBaseHpBar(int which);
    void disableBaseHpBar(int which);
    void enableBaseHpBarAtStart();
    void disableBaseHpBarAtStart();
    void quakeBase(engine::Node* sprite);
    void quakeEnemyBase();
    void quakePlayerBase();
    // The player base's advance after a won wave: its transformation (motion
    // 17 once), then its driving motion (1, looped), then a 3.2 s move
    // towards the enemy base. The base's view is held by the sequence until
    // the next wave start hands it back to the model.
    // The enemy base's withdraw after a won wave: its withdraw motion (17,
    // once, unmirrored) and a 1.5 s move back and up; held like the player
    // base until the next wave start.
    void withdrawEBase();
    void transformPBase1();
    void transformPBase2();
    void movePBase();
    void addBlackLayer();
    void removeBlackLayer();
    void playWarningBoss();
    void playWarningBoss2(int race);
    void showBattleNumber();
    void hideBattleNumber();
    void showMissionStart();
    void setAttackEffect(const battle::BattleUnit* unit, float delay);
    void setHitEffectL(const battle::BattleUnit* unit);
    void setHitEffectM(const battle::BattleUnit* unit);
    void setHitEffectS(const battle::BattleUnit* unit);
    void setHitEffectToBase(engine::Node* baseSprite, int element, bool towardsRight);
    void setSoundEffect(const battle::BattleUnit* unit, int kind, int number);
    void setDamagedAction(const battle::BattleUnit* unit, bool small, float delay);
    void addPlayerEffect();

private:
    struct Panel {
        engine::Node* node = nullptr;         // child of the layer
        engine::Sprite* picture = nullptr;
        engine::Sprite* vehicleIcon = nullptr;
        engine::LabelTTF* level = nullptr;
        engine::LabelTTF* cost = nullptr;
        engine::Scale9Sprite* hpBg = nullptr;
        engine::Scale9Sprite* hpBar = nullptr;
        engine::LayerColor* shortMask = nullptr;
        engine::Sprite* sortie = nullptr;
    };
    struct BossGauge {
        engine::Node* plate = nullptr;  // on the character layer
        engine::Scale9Sprite* bar = nullptr;
        engine::LabelTTF* label = nullptr;
        float barWidth = 0;
    };
    struct Marks {
        bool buff = false, debuff = false, paralysis = false;
        SSPlayer* paralysisEffect = nullptr;  // retained while shown
    };
    using ViewKey = std::pair<const battle::BattleUnit*, int>;

    bool buildLayers();
    void stepFrame(float realDt);
    void handleEvent(const battle::BattleEvent& event);
    void syncViews();
    void syncCamera();
    void syncPanels();
    void syncBossGauges();
    void dropView(std::map<ViewKey, BattleUnitView*>::iterator it);
    void buildBossGauge(const battle::BattleUnit* boss);
    void removeBossGauge(int uniqueId);
    void buildPlayerBaseHpBar();
    void setBaseHpBarVisible(int which, bool visible);
    void clearParalysisMark(Marks& marks);
    void showError(const std::string& text);
    void showBattleEnd(bool won);
    void endMissionToHome();
    engine::Vec2 unitPoint(const battle::BattleUnit* unit, const battle::BattleEvent* event) const;
    SSPlayer* basePlayer(bool enemy) const;
    void runDelayed(float delay, std::function<void()> action);

    std::unique_ptr<battle::BattleModel> m_model;
    std::string m_loadError;
    bool m_errorPending = false;
    bool m_errorShown = false;
    bool m_endShown = false;
    double m_accumulator = 0.0;
    int m_stepsRun = 0;
    int m_fightSteps = 0;
    float m_unitScale = 0.5f;
    float m_baseScale = 0.7f;

    engine::Layer* m_charaLayer = nullptr;  // children of the layer
    ScrollLayer* m_bgBack = nullptr;
    ScrollLayer* m_bgGround = nullptr;
    ScrollLayer* m_bgFront = nullptr;
    int m_bgNo = 0;
    float m_lastCameraX = 0.0f;
    std::map<ViewKey, BattleUnitView*> m_views;  // retained
    std::map<int, BossGauge> m_bossGauges;       // by unique id
    std::map<int, Marks> m_marks;                // by unique id

    engine::Scale9Sprite* m_playerBaseHpBg = nullptr;
    engine::Scale9Sprite* m_playerBaseHpBar = nullptr;
    engine::LabelTTF* m_playerBaseHpLabel = nullptr;
    engine::Scale9Sprite* m_enemyBaseHpBg = nullptr;
    engine::Scale9Sprite* m_enemyBaseHpBar = nullptr;
    engine::LabelTTF* m_enemyBaseHpLabel = nullptr;
    float m_playerBarWidth = 0, m_enemyBarWidth = 0;
    float m_playerBgWidth = 0;
    engine::LayerColor* m_blackLayer = nullptr;
    int m_warningSeId = 0;
    engine::Node* m_battleNumber = nullptr;
    engine::Node* m_battleWord = nullptr;
    engine::LabelTTF* m_energyLabel = nullptr;  // the HUD's place until the HUD comes
    Panel m_panels[5];
};
