// The result of a raid battle, laid over the battle: the answer's player
// state applied, the event points of this raid counting up along the bar of
// the event's prizes with the icon of the next prize, and the button on to
// the rescue list or the area map. A tap completes the count-up.
#pragma once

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

class RaidBattleResultLayer : public engine::Layer {
public:
    // The state only moves forward: showPoint goes from none to counting, showOkButton from either
    // to OK. update and skip act only while counting.
    enum State { kStateNone = 0, kStateCounting = 1, kStateOk = 2 };
    static constexpr int kTouchPriority = 1;
    static constexpr int kCountSe = 9015;
    static constexpr int kPrizeSe = 9024;
    static constexpr int kOkSe = 9005;
    static constexpr const char* kPointTitle = "個人獲得ポイント";

    // Returns an autoreleased layer, or null when init fails; the caller has to add it to a parent
    // to keep it.
    static RaidBattleResultLayer* createWithJsonValue(const picojson::value& answer);
    virtual bool initWithJsonValue(const picojson::value& answer);

    virtual int getElementID() const { return m_elementId; }
    virtual void setElementID(int elementId) { m_elementId = elementId; }

    void showWindow();
    void showLabel();
    void showPoint();
    // The unused dt lets the same method serve as a timer callback and as a direct call.
    void showOkButton(float dt = 0.0f);
    void onOk(engine::Ref* sender = nullptr, engine::ControlEvent event = engine::ControlEvent::TOUCH_UP_INSIDE);
    // Completes the count-up (what a tap does).
    void skip();

    void update(float dt) override;
    bool ccTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void ccTouchEnded(engine::Touch* touch, engine::Event* event) override;

    // ---- inspection ----
    int getState() const { return m_state; }
    int getEventId() const { return m_eventId; }
    float getPointRatio() const { return m_pointRatio; }
    float getPointTarget() const { return m_pointTarget; }
    int getPointsShown() const { return m_pointsShown; }
    int getPointsBefore() const { return m_pointsBefore; }
    int getPointsAfter() const { return m_pointsAfter; }
    int getPrizesReached() const { return m_prizesReached; }
    int getPrizesAfter() const { return m_prizesAfter; }
    int getPrizeCount() const { return m_prizeCount; }
    // Counts the calls of showPrizeStep, not the prizes: a skip over three prizes adds one.
    int getPrizeStepsShown() const { return m_prizeStepsShown; }
    int getPrizeIconPoint() const { return m_prizeIconPoint; }
    const BattleResultRules::PrizeSteps& getPrizes() const { return m_prizes; }
    ZVLabel* getPointLabel() const { return m_pointLabel; }
    engine::Sprite* getBar() const { return m_bar; }
    engine::Sprite* getPrizeIcon() const { return m_prizeIcon; }
    engine::Sprite* getWindow() const { return m_window; }
    engine::ControlButton* getOkButton() const { return m_okButton; }

private:
    using engine::Layer::init;
    void initPlayerStatus(const picojson::value& answer);
    void resetBar();
    void setBar(float ratio);
    void showPointLabel(int points);
    void showPrizeStep();
    void setPrizeIcon(int point);
    void scheduleOk();

    int m_state = kStateNone;
    int m_eventId = 0;
    // Fill of the bar on the current stretch, from 0 to 1; it starts again at 0 after each prize
    // passed.
    float m_pointRatio = 0.0f;
    // Where the current stretch ends: 1 while another prize is to be passed, else the ratio of the
    // final total.
    float m_pointTarget = 0.0f;
    int m_pointsShown = 0;
    int m_pointsAfter = 0;
    // Prizes the bar has passed so far. It starts at the count for the old total and climbs to
    // m_prizesAfter.
    int m_prizesReached = 0;
    int m_prizesAfter = 0;
    int m_prizeCount = 0;
    // Set when the bar runs over 1 and used up at the end of the same update.
    bool m_levelUpPending = false;
    // True as soon as the button is scheduled, so it can be set while m_okButton is still null.
    bool m_okShown = false;
    int m_frameCount = 0;
    // Null until showWindow has built it. The methods that add to the window check it first.
    engine::Sprite* m_window = nullptr;
    engine::Sprite* m_clearMark = nullptr;
    engine::Sprite* m_leaderPicture = nullptr;
    engine::Sprite* m_prizeIcon = nullptr;
    ZVLabel* m_pointLabel = nullptr;
    engine::Sprite* m_barBg = nullptr;
    engine::Sprite* m_bar = nullptr;
    engine::ControlButton* m_okButton = nullptr;
    int m_elementId = 0;

    BattleResultRules::PrizeSteps m_prizes;
    int m_pointsBefore = 0;
    float m_barScale = 1.0f;
    int m_prizeStepsShown = 0;
    // Starts at -1, so a first icon for point 0 or above is not taken for one already shown.
    int m_prizeIconPoint = -1;
    bool m_leaving = false;
};

// A holder for one result layer, which is found again by its tag.
class RaidBattleResultScene : public engine::Scene {
public:
    static constexpr int kLayerTag = 1;
    // `gotItems` is not shown by this screen.
    static RaidBattleResultScene* createWithJsonValue(const picojson::value& answer, engine::Dictionary* gotItems,
                                                      int elementId);
    // Null when no child has the tag or the child is of another type.
    RaidBattleResultLayer* getLayer() const;
};
