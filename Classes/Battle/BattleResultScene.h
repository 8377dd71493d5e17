// The result of a won battle, laid over the battle: the answer's player state
// applied, the victory plate, the result window with the party leader, the
// count-ups of experience (with level-ups), gold, skill stones and items,
// the dropped things and the stage and area rewards in pop-up lists, and the
// button on to the rescue list, the stage's story, the raid boss warning or
// the missions. A tap completes the running count-up.
#pragma once

#include <string>

#include <picojson.h>

#include "Battle/BattleResultRules.h"
#include "engine/base/Values.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Control.h"

namespace engine {
class ControlButton;
class Sprite;
}  // namespace engine
class ZVLabel;
class SSPlayer;

class BattleResultLayer : public engine::Layer {
public:
    enum State { kStateNone = 0, kStateExp = 1, kStateGold = 2, kStateStones = 3, kStateItems = 4, kStatePopups = 5 };
    static constexpr int kTouchPriority = 1;
    static constexpr int kMaxLevel = 100;
    static constexpr int kBlackLayerTag = 100;
    static constexpr int kCountSe = 9015;
    static constexpr int kLevelUpSe = 9024;
    static constexpr int kStonesSe = 9006;
    static constexpr int kPopupSe = 9024;
    static constexpr int kOkSe = 9005;
    static constexpr int kWarningSe = 9020;
    static constexpr const char* kCounterFormat = "×.%d";
    static constexpr const char* kDropTitle = "ドロップアイテム一覧";
    static constexpr const char* kStageRewardTitle = "ステージ達成報酬ゲット！";
    static constexpr const char* kAreaRewardTitle = "エリア達成率報酬ゲット！";

    // `gotItems`: the battle's got things ("Rune", "Passiveskill", "Card",
    // "Item", "Currency", each an array of {"id", "quantity"}); read here,
    // not kept. Null or odd members read as nothing got.
    static BattleResultLayer* createWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems);
    ~BattleResultLayer() override;
    virtual bool initWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems);

    virtual engine::Array* getItems() const { return m_items; }
    virtual void setItems(engine::Array* items);
    virtual engine::Array* getDrops() const { return m_drops; }
    virtual void setDrops(engine::Array* drops);
    virtual engine::Array* getStageRewards() const { return m_stageRewards; }
    virtual void setStageRewards(engine::Array* rewards);
    virtual engine::Array* getAreaRewards() const { return m_areaRewards; }
    virtual void setAreaRewards(engine::Array* rewards);
    virtual int getElementID() const { return m_elementId; }
    virtual void setElementID(int elementId);
    virtual bool getRaidEncount() const { return m_raidEncount; }
    virtual void setRaidEncount(bool raidEncount) { m_raidEncount = raidEncount; }

    // The tutorial's "enable_ok_button".
    void enableOkButton();

    void showWindow();
    void showLabel();
    void showExp();
    void showMaxExp();
    void showGold(float dt = 0.0f);
    void showSStone(float dt = 0.0f);
    void showItems(float dt = 0.0f);
    void showDropItems();
    void showStageReward();
    void showAreaReward();
    void showOkButton();
    void onOk(engine::Ref* sender = nullptr, engine::ControlEvent event = engine::ControlEvent::TOUCH_UP_INSIDE);
    void onRaidBoss(engine::Ref* sender = nullptr,
                    engine::ControlEvent event = engine::ControlEvent::TOUCH_UP_INSIDE);
    // Completes the running count-up (what a tap does).
    void skip();

    void update(float dt) override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // ---- inspection ----
    int getState() const { return m_state; }
    int getGold() const { return m_gold; }
    int getSkillStones() const { return m_skillStones; }
    int getItemGroup(int group) const { return group >= 0 && group < 5 ? m_itemGroups[group] : 0; }
    int getDevelopItem(int place) const { return place >= 0 && place < 4 ? m_developItems[place] : 0; }
    bool isStageComplete() const { return m_isStageComplete; }
    bool isFirstClear() const { return m_isFirstClear; }
    int getLevelShown() const { return m_level; }
    int getLevelAfter() const { return m_levelAfter; }
    int getExpBefore() const { return m_expBefore; }
    int getExpAfter() const { return m_expAfter; }
    float getExpRatio() const { return m_expRatio; }
    float getExpTarget() const { return m_expTarget; }
    int getLevelUpsShown() const { return m_levelUpsShown; }
    int getGoldShown() const { return m_goldShown; }
    int getStonesShown() const { return m_stonesShown; }
    int getItemShown() const { return m_itemShown; }
    ZVLabel* getGoldLabel() const { return m_goldLabel; }
    ZVLabel* getStoneLabel() const { return m_stoneLabel; }
    ZVLabel* getItemLabel(int group) const { return group >= 0 && group < 5 ? m_itemLabels[group] : nullptr; }
    ZVLabel* getDevelopLabel(int place) const { return place >= 0 && place < 4 ? m_developLabels[place] : nullptr; }
    ZVLabel* getLevelLabel() const { return m_levelLabel; }
    ZVLabel* getExpPercentLabel() const { return m_expPercentLabel; }
    engine::Sprite* getExpBar() const { return m_expBar; }
    engine::Sprite* getWindow() const { return m_window; }
    engine::ControlButton* getOkButton() const { return m_okButton; }
    bool isRaidBossShown() const { return m_isRaidBossShown; }

private:
    using engine::Layer::init;
    void initPlayerStatus(const picojson::value& answer);
    void resetExpBar();
    void createExpBar();
    void setExpBar(float ratio);
    void updateExp(float dt);
    void showLevelUp();
    void addItemAnimation(int slot, const char* file, float scale, bool looping);
    void showItemCounts(int shown);
    bool showList(engine::Array* list, const char* title, engine::SEL_CallFunc next);
    void setCounter(ZVLabel* label, int value);
    void scheduleNext(engine::SEL_SCHEDULE step);
    void onRaidBossSoundEnd();
    void onRaidBossEnd();
    void leave();

    int m_state = kStateNone;
    bool m_nextScheduled = false;
    int m_gold = 0;
    int m_skillStones = 0;
    int m_itemGroups[5] = {0, 0, 0, 0, 0};
    int m_developItems[4] = {0, 0, 0, 0};
    bool m_isStageComplete = false;
    float m_expRatio = 0.0f;
    float m_expTarget = 0.0f;
    int m_expBefore = 0;
    int m_expAfter = 0;
    int m_level = 1;
    int m_levelAfter = 1;
    int m_maxLevel = kMaxLevel;
    bool m_levelUpPending = false;
    int m_frameCount = 0;
    engine::Sprite* m_window = nullptr;
    engine::Sprite* m_leaderPicture = nullptr;
    ZVLabel* m_levelLabel = nullptr;
    engine::Sprite* m_expBar = nullptr;
    float m_expBarScale = 1.0f;
    ZVLabel* m_expPercentLabel = nullptr;
    int m_goldShown = 0;
    int m_stonesShown = 0;
    int m_itemShown = 0;
    int m_itemMax = 0;
    ZVLabel* m_goldLabel = nullptr;
    ZVLabel* m_stoneLabel = nullptr;
    ZVLabel* m_itemLabels[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    ZVLabel* m_developLabels[4] = {nullptr, nullptr, nullptr, nullptr};
    engine::Sprite* m_itemThumbnails[9] = {};
    engine::ControlButton* m_okButton = nullptr;
    engine::LayerColor* m_blackLayer = nullptr;
    int m_warningSeId = 0;
    bool m_isRaidBossShown = false;
    bool m_isFirstClear = false;

    engine::Array* m_items = nullptr;         // retained
    engine::Array* m_drops = nullptr;         // retained
    engine::Array* m_stageRewards = nullptr;  // retained
    engine::Array* m_areaRewards = nullptr;   // retained
    int m_elementId = 0;
    bool m_raidEncount = false;
    bool m_leaving = false;
    int m_levelUpsShown = 0;
    SSPlayer* m_levelUpAnimation = nullptr;  // child of the window
};

class BattleResultScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 1;
    static BattleResultScene* createWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems,
                                                  int elementId, bool raidEncount);
    BattleResultLayer* getLayer() const;
};

// Helpers the result screens share.
namespace BattleResultKit {

// A drop or reward entry: "thing_type", "thing_id", "quantity" and "name" as texts.
engine::Dictionary* thingEntry(const std::string& type, int id, int quantity);
// The master rows of a reward table as entries (null rows read as none).
engine::Array* rewardEntries(engine::Array* rows);
// Applies an answer's "playerdata" to the player and the holdings it
// carries (units, items, weapons, force chips, currencies, quest progress,
// the unit book); parts missing or of another type leave their store alone.
void applyPlayerData(const picojson::value& playerdata);
// The window of both result screens: the pop-up backdrop, the large window
// growing in from the right edge (0.3 s, then `grown` on `target`), the
// quest's picture, the party leader fading in after 0.3 s over 1 s (then
// `shown`), and the frame. Answers the window (null without its picture).
engine::Sprite* buildWindow(engine::Layer* layer, engine::Sprite** leader, engine::Ref* target,
                            engine::SEL_CallFunc grown, engine::SEL_CallFunc shown);
// A point of the result window given in the 960 by 640 design layout the
// window stands for, on the window's own picture.
engine::Vec2 windowPoint(engine::Node* window, float x, float y);
// The width of the window against that layout's on the display (1 for a
// window as wide as the design screen), scaling what stands inside it.
float windowScale(engine::Node* window);
// The bar of both screens in the window: its background (scale 1.5) and the
// bar, anchored at their left middle at the design point, the bar 322.5 by
// 46.5 on device classes 1 and 2 and 150 by 22.5 on the others; `fullScale`
// gets the bar's x scale when full. The bar starts empty.
engine::Sprite* createBar(engine::Sprite* window, float x, float y, engine::Sprite** background, float* fullScale);
// The closing button of both screens: the rescue button when rescuers
// helped, else the next-mission button, at (0.82, 0.25) of the screen,
// taking touches at priority 1.
engine::ControlButton* createOkButton(engine::Ref* target, engine::SEL_CCControlHandler action);
// What leaving a result screen does first: the team cut-in cache cleared,
// textures no longer used dropped, and the selected quest marked cleared at
// its grade.
void releaseAndMarkCleared();
// Where a won quest leads (without rescuers): by quest category, the stage's
// story when it was completed (end type 6 when rewards wait, else 3), the
// mission or event list, or the quest's own preparation; the area map for
// categories without a road of their own.
engine::Scene* nextScene(bool stageComplete, bool rewards);
// A label of the count-ups: white, size 24.
ZVLabel* createCounter(int value);
// The rescuers of this mission, if any.
bool rescuersHelped();
// Stops the gameplay recording and opens its view when "video_record" is on.
void stopRecording();

}  // namespace BattleResultKit
