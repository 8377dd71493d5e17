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

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Battle/BattleDisplay.h"
#include "Battle/BattleEnd.h"
#include "Battle/BattleModel.h"
#include "engine/network/HttpClient.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Control.h"

namespace engine {
class Texture2D;
}

namespace engine {
class LabelBMFont;
class ControlButton;
class LabelTTF;
class LayerColor;
class Scale9Sprite;
class Sprite;
}  // namespace engine
class BattleContinueScene;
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
    // Where a panel's element icon, captions, values and first rarity star sit
    // (design units from the panel's origin), by device class.
    struct PanelOffsets {
        engine::Vec2 element, power, level, costCaption, cost, firstStar;
    };
    static PanelOffsets panelOffsets(int deviceType, bool wideScreen);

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
    void ccTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;
    void ccTouchCancelled(engine::Touch* touch, engine::Event* event) override;
    void keyBackClicked() override;

    // ---- touches on the party panels ----
    // A drag moves a fielded unit's panel at most this far from its home
    // point; a touch that ends nearer its start than the tap distance is a tap.
    static float dragLimit();
    static float tapDistance();
    // Jamming locks transformation: a vertical drag does not move the panel
    // and a vertical swipe does nothing.
    void setTransformLocked(bool locked) { m_isTransformLocked = locked; }
    bool isTransformLocked() const { return m_isTransformLocked; }
    // All panels back to their home points.
    void finishBtnMove();
    engine::Vec2 panelHome(int slot) const { return slot >= 0 && slot < 5 ? m_panelHomes[slot] : engine::Vec2(); }
    // The slot of the panel under the finger (-1 when none is held).
    int heldSlot() const { return m_heldSlot; }
    bool wasSwiped() const { return m_isSwiped; }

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
    engine::Sprite* panelElementIcon(int slot) const { return slot >= 0 && slot < 5 ? m_panels[slot].element : nullptr; }
    int panelStars(int slot) const { return slot >= 0 && slot < 5 ? m_panels[slot].stars : 0; }
    engine::Sprite* weaponIcon(int slot) const { return slot >= 0 && slot < 5 ? m_weaponIcons[slot] : nullptr; }
    // The slot's weapon icon shows the weapon type of the unit's current form.
    void updateWeaponIcon(const battle::BattleUnit* unit);

    // ---- the HUD ----
    BattleDisplay& getBattleDisplay() { return m_display; }
    const BattleDisplay& getBattleDisplay() const { return m_display; }
    void setMinimap();
    void setLabels();
    void setButtons();
    void updateCharaDispHp(const battle::BattleUnit* unit, bool hide);
    void updateCharaDispCost(const battle::BattleUnit* unit, bool hide);
    void updateCharaDispLevel(const battle::BattleUnit* unit, bool hide);
    void updateCharaDispSkillCost(const battle::BattleUnit* unit, bool hide);
    void switchUnitMask(const battle::BattleUnit* unit);
    static std::string getElemIcon(int i);
    static std::string getWepIcon(int i);
    void dispEnemyInfo(const battle::BattleUnit* unit, float size);
    void updateEnemyInfo(const battle::BattleUnit* unit);
    void onClickPause(engine::Ref* sender, engine::ControlEvent event);
    void onDash(engine::Ref* sender, engine::ControlEvent event);
    void onClickSpGetUp(engine::Ref* sender, engine::ControlEvent event);
    void onClickItem1(engine::Ref* sender, engine::ControlEvent event);
    void onClickItem2(engine::Ref* sender, engine::ControlEvent event);
    void onRescue(engine::Ref* sender, engine::ControlEvent event);
    // What the HUD shows (tests).
    engine::LabelTTF* hpLabel(int slot) const { return slot >= 0 && slot < 5 ? m_hpLabels[slot] : nullptr; }
    engine::LabelTTF* skillCostLabel(int slot) const {
        return slot >= 0 && slot < 5 ? m_skillCostLabels[slot] : nullptr;
    }
    engine::LabelTTF* levelLabel(int slot) const { return slot >= 0 && slot < 5 ? m_panels[slot].level : nullptr; }
    engine::LabelTTF* costLabel(int slot) const { return slot >= 0 && slot < 5 ? m_panels[slot].cost : nullptr; }
    engine::LabelTTF* totalVqLabel() const { return m_totalVqLabel; }
    engine::ControlButton* pauseButton() const { return m_pauseButton; }
    engine::ControlButton* dashButton() const { return m_dashButton; }
    engine::ControlButton* vqButton() const { return m_vqButton; }
    engine::ControlButton* cubeButton() const { return m_cubeButton; }
    engine::ControlButton* tornadoButton() const { return m_tornadoButton; }
    engine::ControlButton* rescueButton() const { return m_rescueButton; }
    // The three masks of a slot: 0 ready frame, 1 short mask, 2 on-field mark.
    bool isMaskShown(int slot, int mask) const;
    bool isEnergyShort(int slot) const {
        return slot >= 0 && slot < 5 && m_model->m_isVyShort[static_cast<std::size_t>(slot)];
    }
    engine::Node* enemyInfoPlate(int uniqueId) const;
    // A boss's gauge element icon (null when it has no gauge).
    engine::Sprite* bossGaugeElement(int uniqueId) const {
        auto found = m_bossGauges.find(uniqueId);
        return found == m_bossGauges.end() ? nullptr : found->second.element;
    }
    engine::Sprite* skillGauge(int slot) const { return slot >= 0 && slot < 5 ? m_skillGauges[slot] : nullptr; }
    float skillGaugePercent(int slot) const { return slot >= 0 && slot < 5 ? m_gaugePercent[slot] : 0.0f; }
    // The slot's skill mark shown: 0 none, 1 ready, 2 ready but short, 3 cooling and short.
    int skillMarkShown(int slot) const;
    // Mark 0 ready, 1 ready but short, 2 cooling and short (null when not built).
    SSPlayer* skillMark(int slot, int mark) const {
        return slot >= 0 && slot < 5 && mark >= 0 && mark < 3 ? m_skillMarks[slot][mark] : nullptr;
    }
    engine::LabelTTF* slotLabel(int slot) const { return slot >= 0 && slot < 5 ? m_slotLabels[slot] : nullptr; }
    // The slot's buff display: icon, arrow, element icon and count, shown
    // from the model's current entry of the slot.
    void setBuffInfoPlayer(int slot);
    engine::Sprite* buffIcon(int slot) const { return slot >= 0 && slot < 5 ? m_buffSlots[slot].icon : nullptr; }
    engine::Sprite* buffArrow(int slot) const { return slot >= 0 && slot < 5 ? m_buffSlots[slot].arrow : nullptr; }
    engine::Sprite* buffElement(int slot) const {
        return slot >= 0 && slot < 5 ? m_buffSlots[slot].element : nullptr;
    }
    engine::LabelTTF* buffCount(int slot) const { return slot >= 0 && slot < 5 ? m_buffSlots[slot].count : nullptr; }
    // An enemy's balloon (null when it has none).
    engine::Node* enemyBalloon(int uniqueId) const;

    // ---- fever, jamming, items, drops, rescue, raid ----
    // The bonus zone while it exists, a rescuer's name plate, the raid's
    // points label (null when none).
    engine::Sprite* bonusZone() const { return m_zoneNode; }
    std::size_t bonusBoxSpriteCount() const { return m_boxSprites.size(); }
    engine::Node* rescuePlate(int uniqueId) const;
    engine::LabelTTF* raidPointsLabel() const { return m_raidPointsLabel; }
    engine::LabelTTF* vqIncomeLabel(int slot) const {
        return slot >= 0 && slot < 5 ? m_vqIncomeLabels[static_cast<std::size_t>(slot)] : nullptr;
    }
    engine::Sprite* tutorialArrow(int i) const { return i >= 0 && i < 4 ? m_arrows[static_cast<std::size_t>(i)] : nullptr; }
    std::size_t jammingEffectCount() const { return m_jammingEffects.size(); }
    // The flying icons of a drop of that kind and quantity.
    static int dropIconCount(battle::DropKind kind, int quantity);

    // ---- the tutorial's hooks (registered by name by the constructor) ----
    virtual void pauseFromTutorial();
    virtual void resumeFromTutorial();
    virtual void showStartSfxFromTutorial();
    virtual void onFinishedStartSfx();
    virtual void initWave1FromTutorial();
    virtual void initWave2FromTutorial();
    virtual void createEnemy7FromTutorial();
    virtual void createEnemy8FromTutorial();
    virtual void createEnemy11FromTutorial();
    virtual void createEnemy12FromTutorial();
    virtual void resetCooltimeFromTutorial();
    virtual void moveEbaseFromTutorial();
    virtual void showStartupSkillFromTutorial();
    virtual void castUniteSkillFromTutorial();
    virtual void setEnemyHpLowFromTutorial();
    virtual void startBonusZoneFromTutorial();
    virtual void jammingFromTutorial();
    virtual void showArrowFromTutorial();
    virtual void hideArrowFromTutorial();

    // ---- presentation (what the model's events show) ----
    void setStageInfo(int bgNo);
    void setBaseStatus();
    void setRaidBaseStatus();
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
    void showWaveStartPlate();
    // The boss's berserk display and its warning loop (null when not shown).
    void showBerserk(const char* powerUp, bool warning);
    void clearBerserk();
    SSPlayer* berserkEffect() const { return m_berserkEffect; }
    SSPlayer* berserkWarning() const { return m_berserkWarning; }
    // The countdown over a paralysed enemy (null when it has none).
    engine::LabelTTF* paralysisLabel(int uniqueId) const;
    void updateParalyisisCount(const battle::BattleUnit* unit, int seconds);
    void setAttackEffect(const battle::BattleUnit* unit, float delay);
    void setHitEffectL(const battle::BattleUnit* unit);
    void setHitEffectM(const battle::BattleUnit* unit);
    void setHitEffectS(const battle::BattleUnit* unit);
    void setHitEffectToBase(engine::Node* baseSprite, int element, bool towardsRight);
    void setSoundEffect(const battle::BattleUnit* unit, int kind, int number);
    void setDamagedAction(const battle::BattleUnit* unit, bool small, float delay);
    void addPlayerEffect();
    // Reads the particles and animations of the once-a-second effects and of
    // the wave's end ahead, into the shared effect layers the battle holds.
    void preloadParticleEffects();
    void keepFightAnimations();
    // The battle that holds the kept animations and cut-in canvases (the last
    // one entered); it lets them go when it is destroyed.
    static const BattleLayer* s_fightHolder;

    // ---- the end of the battle, the continue and the pause (BattleLayerEnd.cpp) ----
    // The model's end of battle (won, lost or given up) starts the reports
    // once: the battle items used (when any were), then the outcome.
    void endBattle();
    void useItemRequest();
    void useItemRequestComplete(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void gameWin();
    void gameLose();
    // The pause menu's give-up: the battle is frozen, then ends as a defeat.
    void giveup();
    // The things reported (retained by the layer, replacing the last ones).
    engine::Dictionary* setGetItems();
    engine::Array* setFriendIds();
    void questOutRequest();
    void leaveAfterRefusedReport();
    void questOutRequestCompleted(engine::network::HttpClient* client, engine::network::HttpResponse* response);
    void fromContinue();
    void gameContinue();
    // What the battle collected and used, read from the model.
    battle::EndReport collectEndReport() const;
    battle::QuestKeys questKeys() const;
    engine::Dictionary* getThings() const { return m_things; }
    // The continue offer on the layer (tag 120), or null.
    BattleContinueScene* continueScene() const;
    bool isEnding() const { return m_endStarted; }
    int itemReportsSent() const { return m_itemReportsSent; }
    int questOutsSent() const { return m_questOutsSent; }
    // The pause menu.
    bool isPaused() const;
    void resume();
    void showPauseDialog();

private:
    struct Panel {
        engine::Node* node = nullptr;         // child of the layer
        engine::Sprite* edge = nullptr;
        engine::LabelTTF* power = nullptr;   // the "on field" mark
        engine::Sprite* picture = nullptr;
        engine::Sprite* vehicleIcon = nullptr;
        engine::LabelTTF* level = nullptr;
        engine::LabelTTF* cost = nullptr;
        engine::Scale9Sprite* hpBg = nullptr;
        engine::Scale9Sprite* hpBar = nullptr;
        engine::LayerColor* shortMask = nullptr;
        engine::Sprite* sortie = nullptr;
        engine::Sprite* element = nullptr;   // the unit's element icon
        int stars = 0;                       // rarity stars built
    };
    struct BossGauge {
        engine::Node* plate = nullptr;  // on the character layer
        engine::Scale9Sprite* bar = nullptr;
        engine::LabelTTF* label = nullptr;
        engine::Sprite* element = nullptr;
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
    void purgeDrawnCaches();
    // Pictures each wave shows again (its intro, the party's skill cut-ins),
    // loaded ahead one a frame and kept (retained, and put back in the
    // picture cache should a cut-in take them out) for the whole battle.
    void queueShownPictures();
    bool preloadPictureStep();
    void keepShownPicturesCached();
    // The pictures the battle holds go to the renderer ahead of their first
    // draw and stay there: a few cached pictures a frame are handed to it in
    // turn (what is not uploaded yet is, within a budget a frame), so each
    // is touched every few frames and none is dropped as unused.
    void prepareHeldPictures();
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
    engine::Vec2 unitPoint(const battle::BattleUnit* unit, const battle::BattleEvent* event) const;
    SSPlayer* basePlayer(bool enemy) const;
    void runDelayed(float delay, std::function<void()> action);
    int panelSlotAt(const engine::Vec2& point) const;
    bool touchSkillGauges(const engine::Vec2& point);
    void fireSkill(int slot);
    void buildSkillGauges();
    void setGaugePercent(int slot, float percent);
    void syncHud();
    void syncMinimap();
    void syncEnemyInfos();
    void handleHudEvent(const battle::BattleEvent& event);
    bool isOnField(const battle::BattleUnit* unit) const;
    void setEdgePicture(int slot, const char* side);
    void movePanelHome(int slot);
    void afterItemReport();
    void setHudTouchable(bool touchable);

    // The end of the battle.
    engine::Dictionary* m_things = nullptr;  // retained
    bool m_endStarted = false;          // this end of battle has begun its reports
    bool m_itemReportPending = false;   // the item report is in flight (or waits for its retry)
    bool m_itemReportDone = false;      // answered (or nothing to report)
    bool m_questOutPending = false;
    bool m_questOutDone = false;
    int m_itemReportsSent = 0;
    int m_questOutsSent = 0;

    std::unique_ptr<battle::BattleModel> m_model;
    std::string m_loadError;
    bool m_errorPending = false;
    bool m_errorShown = false;
    bool m_endShown = false;
    double m_accumulator = 0.0;
    std::vector<std::string> m_picturePreloads;     // still to load, the next at the back
    std::vector<engine::Texture2D*> m_keptPictures;  // retained
    bool m_purgedThisFrame = false;
    std::size_t m_prepareCursor = 0;  // the next cached picture handed to the renderer
    int m_stepsRun = 0;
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
    SSPlayer* m_berserkEffect = nullptr;   // retained
    SSPlayer* m_berserkWarning = nullptr;  // retained
    std::map<int, engine::LabelTTF*> m_paralysisLabels;  // by unique id; on the character layer
    void syncParalysisLabels();
    engine::Node* m_battleNumber = nullptr;
    engine::Node* m_battleWord = nullptr;
    Panel m_panels[5];
    engine::Sprite* m_weaponIcons[5] = {};  // children of the layer
    engine::Vec2 m_panelHomes[5];

    // The HUD.
    BattleDisplay m_display;
    engine::LabelTTF* m_hpLabels[5] = {};
    engine::LabelTTF* m_skillCostLabels[5] = {};
    engine::LabelTTF* m_totalVqLabel = nullptr;
    engine::ControlButton* m_pauseButton = nullptr;
    engine::ControlButton* m_dashButton = nullptr;
    engine::ControlButton* m_rescueButton = nullptr;
    engine::ControlButton* m_vqButton = nullptr;
    engine::ControlButton* m_cubeButton = nullptr;
    engine::ControlButton* m_tornadoButton = nullptr;
    engine::Sprite* m_playerBaseIcon = nullptr;
    engine::Sprite* m_skillGauges[5] = {};
    SSPlayer* m_skillMarks[5][3] = {};          // retained: ready, ready-but-short, cooling-and-short
    engine::LabelTTF* m_slotLabels[5] = {};     // "VY不足" / "ZV不可" under the slot
    engine::Size m_gaugeSize;
    float m_gaugePercent[5] = {};
    struct EnemyPlate {
        engine::Node* plate = nullptr;  // retained; on the character layer
        engine::Node* bar = nullptr;
        engine::LabelTTF* text = nullptr;
    };
    std::map<int, EnemyPlate> m_enemyPlates;  // by unique id
    struct BuffSlot {
        engine::Sprite* icon = nullptr;
        engine::Sprite* arrow = nullptr;
        engine::Sprite* element = nullptr;
        engine::LabelTTF* count = nullptr;
        int code = -1, elementShown = -1, countShown = -1;
        float amount = 0;
    };
    BuffSlot m_buffSlots[5];
    engine::Node* m_buffLayer = nullptr;
    struct Balloon {
        engine::Node* node = nullptr;  // retained; on the character layer
        engine::LabelTTF* text = nullptr;
        engine::Sprite* arrow = nullptr;
        std::string name;
    };
    std::map<int, Balloon> m_balloons;  // by unique id
    void buildBuffIcons();
    void syncBalloons();
    int m_shownVq = -1;
    int m_shownVqLevel = -1;

    // The touch on the panels.
    engine::Vec2 m_touchStart;
    int m_touchedSlot = -1;          // slot of the held panel's unit (-1: none)
    std::vector<int> m_touchedSlots;  // slots crossed by the touch
    int m_heldSlot = -1;             // the panel under the finger
    bool m_isSwiped = false;
    bool m_isTransformLocked = false;

    // Fever, jamming, items, drops, rescue, raid (BattleLayerField.cpp).
    void buildField();
    void releaseField();
    void registerTutorialHooks();
    bool fieldReady() const;
    void syncField();
    void syncFieldButtons();
    void syncRescuePlates();
    void handleFieldEvent(const battle::BattleEvent& event);
    void showDropIcons(const battle::BattleEvent& event);
    engine::Sprite* m_zoneNode = nullptr;  // retained
    SSPlayer* m_zoneCountdown = nullptr;   // retained; played by the effect layer
    int m_zoneLoopSe = 0;
    std::map<int, engine::Sprite*> m_boxSprites;  // retained, by box id
    struct RescuePlate {
        engine::Node* node = nullptr;  // retained; on the character layer
        engine::LabelTTF* countdown = nullptr;
    };
    std::map<int, RescuePlate> m_rescuePlates;  // by unique id
    std::map<int, SSPlayer*> m_jammingEffects;  // retained, by unique id
    engine::LabelTTF* m_raidPointsLabel = nullptr;
    int m_shownRaidPoints = 0;
    std::array<engine::Sprite*, 4> m_arrows{};
    // The energy income labels over the slots ("VY獲得 +n"), while the income skill runs.
    std::array<engine::LabelTTF*, 5> m_vqIncomeLabels{};
    void checkDropAction(const battle::BattleUnit* unit);
    void updateDropAction();
    engine::Random m_iconRandom;  // the icons' scatter
};
