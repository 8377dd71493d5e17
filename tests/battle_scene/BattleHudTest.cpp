// The battle HUD and the touches on the party panels, through the engine's
// real touch dispatch at design coordinates: the texts the HUD writes, the
// panel numbers and masks, the minimap, the enemy plates, and taps, drags and
// swipes over the panels with their thresholds in scaled units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Battle/BattleDisplay.h"
#include "Battle/BattleLayer.h"
#include "Battle/MissionReturnManager.h"
#include "Battle/SkillEffectLayer.h"
#include "BattleSceneTestSupport.h"
#include "Misc/DialogLayer/DialogLayer.h"
#include "Misc/misc.h"
#include "engine/text/LabelBMFont.h"
#include "engine/text/LabelTTF.h"
#include "engine/platform/Texture2D.h"
#include "engine/sprite/Sprite.h"
#include "engine/ui/ControlButton.h"

using battlescenetest::BattleEnvironment;

namespace {

// Tests the HUD in three stages: the text functions of BattleDisplay on their own, then a
// BattleDisplay object over a bare node, then a whole battle opened through the local server. The
// battle tests share one path: fight() opens the quest and runs past the intro, the test writes
// model fields such as the energy directly, touches go in through env.app, and the result is read
// from the model or from the layer's accessors. The model answers a touch at once, while the
// labels and masks are read after a stepped frame, so that order matters when a check is added.
const BattleQuestKey kFirstQuest{1, 1, 1, 1, 1, 1};

// ---- texts ----

TEST(BattleDisplayTexts, ClocksCountersAndNumbers) {
    // One time in seconds feeds both clocks. The elapsed clock splits it into hours, minutes and
    // seconds: 3725 is 1 h 2 min 5 s. The raid clock shows whole seconds and hundredths, so 9.5
    // reads "09:50" and 60 stays "60:00". Red starts strictly below 10, and a negative time reads
    // as zero in both texts but still counts as red.
    struct Clock {
        float seconds;
        const char* elapsed;
        const char* raid;
        bool red;
    } clocks[] = {
        {3725.0f, "01:02:05", "3725:00", false},
        {9.5f, "00:00:09", "09:50", true},
        {10.0f, "00:00:10", "10:00", false},
        {-0.3f, "00:00:00", "00:00", true},
        {60.0f, "00:01:00", "60:00", false},
        {216000.0f + 61.0f, "00:01:01", "216061:00", false},  // hours wrap at 60
    };
    for (const Clock& c : clocks) {
        EXPECT_EQ(BattleDisplay::elapsedText(c.seconds), c.elapsed) << c.seconds;
        EXPECT_EQ(BattleDisplay::raidText(c.seconds), c.raid) << c.seconds;
        EXPECT_EQ(BattleDisplay::isRaidClockRed(c.seconds), c.red) << c.seconds;
    }
    // The cost fits 150 for each rescue in the count: 0 gives 0 and 19 gives 19 * 150 = 2850. At
    // 20 the word replaces the number.
    EXPECT_EQ(BattleDisplay::rescueCostText(0), "0");
    EXPECT_EQ(BattleDisplay::rescueCostText(19), "2850");
    EXPECT_EQ(BattleDisplay::rescueCostText(20), "MAX");
    // The level decides here: 11 reads "MAX" whatever cost is passed, while 10 still writes the
    // cost it was given.
    EXPECT_EQ(BattleDisplay::vqCostText(11, 0), "MAX");
    EXPECT_EQ(BattleDisplay::vqCostText(10, 1500), "1500");
    // The first argument picks the counter and with it the zero padding: two digits for 0, five
    // for 1, four for 2. The value 123 for counter 3 comes out as it is.
    EXPECT_EQ(BattleDisplay::rewardText(0, 7), "07");
    EXPECT_EQ(BattleDisplay::rewardText(1, 120), "00120");
    EXPECT_EQ(BattleDisplay::rewardText(2, 35), "0035");
    EXPECT_EQ(BattleDisplay::rewardText(3, 123), "123");

    // The style picks sign, unit and colour, and a raid changes all three. In a raid the value is
    // divided by 100 and the rest dropped, so 12345 becomes 123; styles 0 and 1 get a bare sign,
    // styles 2, 4 and 5 also get "pt". Style 6 is white in a normal battle and not shown in a
    // raid.
    struct Number {
        int value, style;
        bool raid, critical;
        bool shown;
        const char* text;
        engine::Color3B colour;
    } numbers[] = {
        {250, 0, false, false, true, "250", {255, 0, 0}},
        {40, 1, false, false, true, "40", {0, 255, 0}},
        {7, 2, false, false, true, "7", {255, 255, 0}},
        {7, 3, false, false, true, "7", {255, 255, 0}},
        {300, 4, false, true, true, "300\nCritical!", {0, 255, 255}},
        {9, 5, false, false, true, "9", {255, 0, 0}},
        {9, 6, false, false, true, "9", {255, 255, 255}},
        {12345, 0, true, false, true, "-123", {255, 0, 0}},
        {12345, 1, true, false, true, "+123", {0, 255, 0}},
        {12345, 2, true, false, true, "+123pt", {255, 255, 255}},
        {12345, 4, true, true, true, "+123pt\nCritical!", {255, 255, 255}},
        {12345, 5, true, false, true, "-123pt", {255, 0, 0}},
        {12345, 6, true, false, false, "", {0, 0, 0}},
    };
    for (const Number& n : numbers) {
        std::string text;
        engine::Color3B colour(0, 0, 0);
        // The text and the colour come back through the last two arguments; the return value says
        // whether there is a number to show.
        bool shown = BattleDisplay::damageText(n.value, n.style, n.raid, n.critical, text, colour);
        EXPECT_EQ(shown, n.shown) << n.value << " style " << n.style << " raid " << n.raid;
        // For a number that is not shown, only the return value counts, so the empty text and
        // black in that row of the table are not compared.
        if (!shown) continue;
        EXPECT_EQ(text, n.text) << n.value << " style " << n.style << " raid " << n.raid;
        EXPECT_EQ(colour.r, n.colour.r);
        EXPECT_EQ(colour.g, n.colour.g);
        EXPECT_EQ(colour.b, n.colour.b);
    }
}

// ---- the HUD object's labels ----

class BattleDisplayTest : public ::testing::Test {
protected:
    // The tests below don't name it, but each test gets a new one, built before the test's body
    // runs and destroyed after it, so it outlives the display and the nodes the body creates.
    BattleEnvironment env;
};

TEST_F(BattleDisplayTest, LabelsShowWhatTheyAreGiven) {
    engine::Node* layer = engine::Node::create();
    // The test holds its own reference until the release at the end. The display lives in the
    // inner block, so its destructor runs while the layer and the labels added to it still exist.
    layer->retain();
    {
        BattleDisplay display;
        display.createStageInfo(layer, 100);
        display.createRewardFabric(layer, 100);
        display.createRemainEnemy(layer, 100);
        // Unlike the three calls before, these two return a node and leave it to the caller to add
        // it to the layer.
        layer->addChild(display.createWaveText(), 100);
        layer->addChild(display.createTransitTimeText(), 100);
        display.createMarkers(layer);

        // Before the first update, the counters read as the battle starts them.
        EXPECT_EQ(display.rewardLabel(0)->getString(), " ");
        // These starting texts are not what rewardText writes for zero: counter 0 starts as a
        // blank and counter 2 with five zeros, though rewardText pads counter 2 to four digits.
        // The first setRewardLabelText replaces them.
        EXPECT_EQ(display.rewardLabel(2)->getString(), "00000");
        display.setRewardLabelText(1, 42);
        EXPECT_EQ(display.rewardLabel(1)->getString(), "00042");
        // Reads back the number, not the padded text on the label.
        EXPECT_EQ(display.getRewardLabelText(1), 42);

        display.setVqGetupText(0, 999, 9.0f);  // level 0 changes nothing
        EXPECT_EQ(display.vqLevelLabel()->getString(), " ");
        // Level 11 comes first and 10 after it, so the test also shows that "MAX" gives way to a
        // cost again when the level is set lower. The rate is written with one decimal, 16 as
        // "16.0".
        display.setVqGetupText(11, 0, 16.0f);
        EXPECT_EQ(display.vqCostLabel()->getString(), "MAX");
        EXPECT_EQ(display.vqRateLabel()->getString(), "16.0");
        display.setVqGetupText(10, 1500, 13.7f);
        EXPECT_EQ(display.vqCostLabel()->getString(), "1500");
        EXPECT_EQ(display.vqLevelLabel()->getString(), "10");
        EXPECT_EQ(display.vqRateLabel()->getString(), "13.7");
        // One call writes two labels, the count itself and the cost derived from it by
        // rescueCostText.
        display.setRescueCount(19);
        EXPECT_EQ(display.rescueCostLabel()->getString(), "2850");
        EXPECT_EQ(display.rescueCountLabel()->getString(), "19");
        display.setRescueCount(20);
        EXPECT_EQ(display.rescueCostLabel()->getString(), "MAX");

        // The second decrement finds the counter at 0 and leaves it there, so a surplus call
        // cannot make it negative. The label pads to two digits.
        display.setRemainEnemy(1);
        display.decRemainEnemy();
        display.decRemainEnemy();
        EXPECT_EQ(display.getRemainEnemy(), 0);
        EXPECT_EQ(display.remainEnemyLabel()->getString(), "x 00");
        display.setRemainEnemy(12);
        EXPECT_EQ(display.remainEnemyLabel()->getString(), "x 12");

        display.setWaveText(2, 3);
        EXPECT_EQ(display.waveLabel()->getString(), "BATTLE 2/3");
        display.setTransitTime(3725.0f);
        // No mode has been set on this display, so the time comes back in the elapsed format; the
        // raid test below calls setMode(1) first and gets seconds and hundredths.
        EXPECT_EQ(display.getTransitTime(), "01:02:05");

        // The minimap: the player base's start is the left end, the base
        // distance the right end; a pool runs out into new markers.
        display.setBaseDistance(0.9f * 1.2f);
        // The left end is x = getScreenWD(0.03f), which maps to 0, and a point two screen widths
        // to its right maps to 1. A position left of the start, such as -500, is held at 0 instead
        // of turning negative.
        EXPECT_FLOAT_EQ(display.minimapFraction(misc::getScreenWD(0.03f)), 0.0f);
        EXPECT_FLOAT_EQ(display.minimapFraction(misc::getScreenWD(0.03f) + 2.0f * misc::getScreenWD()), 1.0f);
        EXPECT_FLOAT_EQ(display.minimapFraction(-500.0f), 0.0f);
        // Twelve markers at one and the same x: equal positions are not merged, and the pool grows
        // to as many markers as are asked for.
        std::vector<float> xs(12, misc::getScreenWD(0.03f));
        display.setMarkers(layer, 103, xs, 0);
        EXPECT_EQ(display.markersShown(0), 12u);
        EXPECT_EQ(display.markerPoolSize(0), 12u);
        display.setMarkers(layer, 102, {0.0f}, 2);  // no such side
        // A reset hides the markers but keeps them in the pool. The next call shows one of the
        // twelve again, so the pool size stays 12; growth here would mean that markers are made
        // anew with every update.
        display.resetMarkers();
        EXPECT_EQ(display.markersShown(0), 0u);
        display.setMarkers(layer, 103, {misc::getScreenWD(0.03f)}, 0);
        ASSERT_EQ(display.markersShown(0), 1u);
        EXPECT_EQ(display.markerPoolSize(0), 12u);
    }
    // The display released its markers; the layer keeps what was added to it.
    layer->release();
}

TEST_F(BattleDisplayTest, TheRaidClockCountsDownAndTurnsRed) {
    BattleDisplay display;
    // The mode is set before the clock is started and its label made, since both the time format
    // and the missing wave text checked below belong to a raid.
    display.setMode(1);
    display.resetTransitTime(60.0f);
    engine::LabelBMFont* clock = display.createRaidTimeText();
    ASSERT_NE(clock, nullptr);
    // The label is not added to any node in this test, so this reference keeps it alive until the
    // release at the end.
    clock->retain();
    EXPECT_EQ(clock->getString(), "60:00");
    EXPECT_EQ(clock->getFntFile(), "fonts/bitmap/battle_number_green.fnt");
    // In a raid the argument is a step added to the clock, not a new time: 60 - 50 = 10, then 10 -
    // 0.5 = 9.5, then 9.5 - 9.8 = -0.3, which reads "00:00". The font file carries the colour and
    // changes between 10, still green, and 9.5.
    display.setTransitTime(-50.0f);
    EXPECT_EQ(clock->getString(), "10:00");
    EXPECT_EQ(clock->getFntFile(), "fonts/bitmap/battle_number_green.fnt");
    display.setTransitTime(-0.5f);
    EXPECT_EQ(clock->getString(), "09:50");
    EXPECT_EQ(clock->getFntFile(), "fonts/bitmap/battle_number_red.fnt");
    display.setTransitTime(-9.8f);
    EXPECT_EQ(display.getTransitTime(), "00:00");
    // A raid has no wave text.
    display.setWaveText(1, 1);
    EXPECT_EQ(display.waveLabel(), nullptr);

    // Floating numbers: a raid shows points; style 6 shows nothing and does not move.
    engine::LabelTTF* number = display.createDamageText(12345, engine::Vec2(100, 100), 25, 0, 2, true, false);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getString(), "+123pt");
    // The number is returned hidden with its actions already running, so visibility at this point
    // does not tell whether it will be seen. The count of running actions does, which is what the
    // style 6 check below relies on.
    EXPECT_FALSE(number->isVisible());
    EXPECT_GT(number->getNumberOfRunningActions(), 0u);
    // Even for a style that shows nothing in a raid the call returns a label, not null; it just
    // has no actions.
    engine::LabelTTF* none = display.createDamageText(12345, engine::Vec2(100, 100), 25, 0, 6, true, false);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getNumberOfRunningActions(), 0u);
    clock->release();
}

// ---- in a battle ----

class BattleHudTest : public ::testing::Test {
protected:
    // The dialog hooks and the mission return manager are shared by the whole process. Without the
    // reset, what one test's battle left there would be found by the next test.
    void TearDown() override {
        DialogLayer::resetHooks();
        MissionReturnManager::sharedManager()->resetForTest();
    }
    // The running scene holds the battle layer under tag 1. The result is null when no scene runs
    // or when that child is of another type.
    BattleLayer* layer() const {
        engine::Scene* scene = env.app->runningScene();
        return scene ? dynamic_cast<BattleLayer*>(scene->getChildByTag(1)) : nullptr;
    }
    // Opens the fixture battle and runs past the first wave's intro.
    BattleLayer* fight() {
        env.loginToLocalServer();
        env.openBattle(kFirstQuest);
        BattleLayer* battle = layer();
        // A gtest ASSERT cannot be used in a function that returns a value, so a missing layer is
        // passed on as null and each test asserts on it before using the battle.
        if (!battle) return nullptr;
        env.app->runFor(7.5f);
        return battle;
    }
    // A design point (960 by 640) in the layer's space.
    static engine::Vec2 design(float x, float y) { return misc::getScreenXY(x, y); }
    static float scaled(float n) { return misc::getScreenRate(n); }
    // Built on the panel's home, not on its current position, so the point stays the same while
    // the panel is dragged or still sliding back. The slot must have a panel; there is no null
    // check here.
    engine::Vec2 panelCentre(BattleLayer* battle, int slot) const {
        engine::Node* panel = battle->panel(slot);
        return battle->panelHome(slot) +
               engine::Vec2(panel->getContentSize().width / 2, panel->getContentSize().height / 2);
    }
    void tap(const engine::Vec2& at) { env.app->tap(at); }
    // The move is reported in two steps, halfway and at the end, and the touch ends where the last
    // move was. A drag of 25 units is thus seen at 12.5 and at 25.
    void drag(const engine::Vec2& from, const engine::Vec2& to) {
        env.app->touchBegan(1, from);
        env.app->touchMoved(1, (from + to) * 0.5f);
        env.app->touchMoved(1, to);
        env.app->touchEnded(1, to);
    }
    std::vector<int> fieldSlots(BattleLayer* battle) const {
        std::vector<int> slots;
        for (int s = 0; s < 5; ++s)
            if (!battle->model().deckUnit(s)->m_isStandby) slots.push_back(s);
        return slots;
    }

    BattleEnvironment env;
};

TEST_F(BattleHudTest, TapsSendAndLevelUpDragsBelowTheTapDistanceAreTaps) {
    BattleLayer* battle = fight();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.m_vq = 50000;
    ASSERT_NE(battle->panel(0), nullptr);
    battle::BattleUnit* unit = model.deckUnit(0);

    // A touch away from every panel and gauge is not claimed and does nothing.
    env.app->touchBegan(3, design(480, 400));
    // -1 means that no panel holds a touch.
    EXPECT_EQ(battle->heldSlot(), -1);
    env.app->touchEnded(3, design(480, 400));
    EXPECT_TRUE(unit->m_isStandby);

    // A tap sends the unit; its panel now shows its numbers and the on-field mark.
    tap(panelCentre(battle, 0));
    EXPECT_FALSE(unit->m_isStandby);
    // The tap has already changed the model, but the labels and masks are checked only after the
    // next frame has been stepped.
    env.app->stepFrame();
    EXPECT_EQ(battle->hpLabel(0)->getString(), std::to_string(unit->m_hp));
    EXPECT_EQ(battle->levelLabel(0)->getString(), std::to_string(unit->m_level));
    EXPECT_EQ(battle->costLabel(0)->getString(), std::to_string(unit->m_cost));
    EXPECT_EQ(battle->skillCostLabel(0)->getString(), std::to_string(unit->m_skillCost));
    // The second argument picks the mask: 0 is ready to send, 1 is too little energy, 2 is on the
    // field. Once the unit is out, 2 takes the place of 0.
    EXPECT_TRUE(battle->isMaskShown(0, 2));
    EXPECT_FALSE(battle->isMaskShown(0, 0));
    EXPECT_TRUE(battle->skillGauge(0)->isVisible());
    // Its hit points stand clear of every panel and of the panels' numbers.
    auto worldBox = [](engine::Node* node) {
        // boundingBox is in the parent's coordinates, so two corners are converted to world space
        // to compare nodes with different parents. Two corners are enough as long as no parent is
        // rotated.
        engine::Rect box = node->boundingBox();
        engine::Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
        engine::Vec2 high = node->getParent()->convertToWorldSpace(box.origin + engine::Vec2(box.size.width, box.size.height));
        return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
    };
    const engine::Rect hp = worldBox(battle->hpLabel(0));
    for (int s = 0; s < 5; ++s) {
        if (!battle->panel(s)) continue;
        EXPECT_FALSE(hp.intersectsRect(worldBox(battle->panel(s)))) << "panel " << s;
        // A missing or empty label is skipped, as it draws nothing that could be covered.
        for (engine::LabelTTF* label : {battle->costLabel(s), battle->levelLabel(s)})
            if (label && !label->getString().empty())
                EXPECT_FALSE(hp.intersectsRect(worldBox(label))) << "slot " << s << " \"" << label->getString() << "\"";
    }

    // On the field, a drag of 15 scaled units is a tap: a level-up; the
    // panel comes back to its home.
    int level = unit->m_level;
    engine::Vec2 start = panelCentre(battle, 0);
    // 15 and 25 scaled units lie on either side of the tap distance, so these checks pin it only
    // to that range. The same start point serves for both drags because it is taken from the
    // panel's home.
    drag(start, start + engine::Vec2(scaled(15), 0));
    EXPECT_EQ(unit->m_level, level + 1);
    EXPECT_FALSE(battle->wasSwiped());
    // After a touch that ends, the panel gets a moment to return, and must then be exactly at its
    // home.
    env.app->runFor(0.3f);
    EXPECT_EQ(battle->panel(0)->getPosition(), battle->panelHome(0));

    // One of 25 is a swipe: no level-up.
    drag(start, start + engine::Vec2(scaled(25), 0));
    // Still one above the level taken before the first drag: the swipe added nothing to the
    // earlier level-up.
    EXPECT_EQ(unit->m_level, level + 1);
    EXPECT_TRUE(battle->wasSwiped());
}

TEST_F(BattleHudTest, APanelFollowsTheFingerWithinTheDragLimit) {
    BattleLayer* battle = fight();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.m_vq = 50000;
    // The unit has to be on the field first, because the panel of a unit on standby does not
    // follow the finger, as the second part of the test shows.
    tap(panelCentre(battle, 0));
    ASSERT_FALSE(model.deckUnit(0)->m_isStandby);
    const engine::Vec2 home = battle->panelHome(0);
    const engine::Vec2 start = panelCentre(battle, 0);
    const float limit = BattleLayer::dragLimit();
    EXPECT_FLOAT_EQ(limit, scaled(26));

    env.app->touchBegan(1, start);
    EXPECT_EQ(battle->heldSlot(), 0);
    env.app->touchMoved(1, start + engine::Vec2(scaled(10), 0));
    EXPECT_NEAR(battle->panel(0)->getPositionX(), home.x + scaled(10), 0.01f);
    EXPECT_FLOAT_EQ(battle->panel(0)->getPositionY(), home.y);
    // The finger is 60 units to the right, but the panel stops at the limit of 26.
    env.app->touchMoved(1, start + engine::Vec2(scaled(60), scaled(5)));
    EXPECT_NEAR(battle->panel(0)->getPositionX(), home.x + limit, 0.01f);
    // The offset is taken from where the touch began, not added up move by move. After the 60
    // units to the right, a point straight below the start brings x back to the home and holds y
    // at the limit.
    env.app->touchMoved(1, start + engine::Vec2(0, -scaled(80)));
    EXPECT_FLOAT_EQ(battle->panel(0)->getPositionX(), home.x);
    EXPECT_NEAR(battle->panel(0)->getPositionY(), home.y - limit, 0.01f);
    // A cancelled touch puts the panel back at once; no time is run before the check.
    env.app->touchCancelled(1, start);
    EXPECT_EQ(battle->panel(0)->getPosition(), home);

    // An off-field unit's panel stays put.
    ASSERT_NE(battle->panel(1), nullptr);
    ASSERT_TRUE(model.deckUnit(1)->m_isStandby);
    engine::Vec2 other = panelCentre(battle, 1);
    env.app->touchBegan(1, other);
    env.app->touchMoved(1, other + engine::Vec2(0, scaled(20)));
    EXPECT_EQ(battle->panel(1)->getPosition(), battle->panelHome(1));
    env.app->touchCancelled(1, other);

    // Jamming: a vertical drag does not move the panel, a vertical swipe does nothing.
    battle->setTransformLocked(true);
    // The form is read before the gesture so that the check does not depend on which form the unit
    // starts in. The locked swipe goes up and the unlocked one down, both by 40 units, well past
    // the swipe distance.
    int form = model.deckUnit(0)->m_form;
    env.app->touchBegan(1, start);
    env.app->touchMoved(1, start + engine::Vec2(0, scaled(40)));
    EXPECT_EQ(battle->panel(0)->getPosition(), home);
    env.app->touchEnded(1, start + engine::Vec2(0, scaled(40)));
    EXPECT_EQ(model.deckUnit(0)->m_form, form);

    // Unlocked, a vertical swipe transforms the unit.
    battle->setTransformLocked(false);
    drag(start, start + engine::Vec2(0, -scaled(40)));
    EXPECT_NE(model.deckUnit(0)->m_form, form);
}

TEST_F(BattleHudTest, SwipesOrderTheCrossedFieldedUnitsBackOrForward) {
    BattleLayer* battle = fight();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.m_vq = 50000;
    std::vector<int> slots;
    for (int s = 0; s < 5; ++s)
        if (battle->panel(s)) slots.push_back(s);
    // Three panels are crossed and a fourth is needed whose unit must stay unaffected. The slots
    // are looked up because a slot can be without a panel.
    ASSERT_GE(slots.size(), 4u);
    for (int i : {0, 1, 2, 3}) tap(panelCentre(battle, slots[i]));
    env.app->runFor(1.0f);
    for (int i : {0, 1, 2, 3}) ASSERT_FALSE(model.deckUnit(slots[i])->m_isStandby);

    // A left swipe from the third panel across the second to the first:
    // exactly the units of the three panels crossed walk back.
    env.app->touchBegan(1, panelCentre(battle, slots[2]));
    // The path goes through the centre of each panel in turn, since the order reaches the units
    // whose panels were crossed, not just those at the two ends.
    env.app->touchMoved(1, panelCentre(battle, slots[1]));
    env.app->touchMoved(1, panelCentre(battle, slots[0]));
    env.app->touchEnded(1, panelCentre(battle, slots[0]));
    EXPECT_TRUE(battle->wasSwiped());
    EXPECT_EQ(model.deckUnit(slots[0])->m_mode, battle::kModeBack);
    EXPECT_EQ(model.deckUnit(slots[1])->m_mode, battle::kModeBack);
    EXPECT_EQ(model.deckUnit(slots[2])->m_mode, battle::kModeBack);
    EXPECT_NE(model.deckUnit(slots[3])->m_mode, battle::kModeBack);

    // A right swipe sends them forward again, but a unit in a fight keeps it.
    battle::BattleUnit* fighter = model.deckUnit(slots[1]);
    // The mode is written by hand, and the test steps no frame before the checks, so the battle
    // itself gets no turn to change it. Slot 0 was walking back and must turn round; the fighter
    // lies on the same swipe and must not.
    fighter->m_mode = battle::kModeAttack;
    env.app->touchBegan(1, panelCentre(battle, slots[0]));
    env.app->touchMoved(1, panelCentre(battle, slots[1]));
    env.app->touchEnded(1, panelCentre(battle, slots[1]) + engine::Vec2(scaled(10), 0));
    EXPECT_EQ(model.deckUnit(slots[0])->m_mode, battle::kModeForward);
    EXPECT_EQ(fighter->m_mode, battle::kModeAttack);
}

TEST_F(BattleHudTest, TheHudFollowsTheBattle) {
    BattleLayer* battle = fight();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    BattleDisplay& display = battle->getBattleDisplay();
    EXPECT_EQ(battle->totalVqLabel()->getString(), std::to_string(model.m_vq));
    EXPECT_EQ(display.waveLabel()->getString(), "BATTLE 1/3");
    EXPECT_EQ(display.getTransitTime(), BattleDisplay::elapsedText(model.m_transitTime));
    // The button is compared with the model's own rule rather than a fixed value, so the check
    // holds whatever energy the battle has by now.
    EXPECT_EQ(battle->vqButton()->isEnabled(), model.isVqGetUpEnabled());

    // Masks by energy: ready above the cost, short below it, neither at it.
    int slot = -1;
    for (int s = 0; s < 5 && slot < 0; ++s)
        if (battle->panel(s)) slot = s;
    ASSERT_GE(slot, 0);
    battle::BattleUnit* unit = model.deckUnit(slot);
    struct Case {
        int delta;
        bool ready, shortMask, energyShort;
    } cases[] = {{1, true, false, false}, {0, false, false, false}, {-1, false, true, true}};
    // Both comparisons are strict. With a cost of 500, say, 501 shows the ready mask, 499 the
    // short one, and exactly 500 neither of them. The on-field mask stays off throughout, as the
    // unit has not been sent.
    for (const Case& c : cases) {
        model.m_vq = unit->m_cost + c.delta;
        env.app->stepFrame();
        EXPECT_EQ(battle->isMaskShown(slot, 0), c.ready) << c.delta;
        EXPECT_EQ(battle->isMaskShown(slot, 1), c.shortMask) << c.delta;
        EXPECT_EQ(battle->isEnergyShort(slot), c.energyShort) << c.delta;
        EXPECT_FALSE(battle->isMaskShown(slot, 2));
    }

    // Send everyone; enemies come with their plates and the minimap shows both sides.
    model.m_vq = 50000;
    for (int s = 0; s < 5; ++s)
        if (battle->panel(s)) tap(panelCentre(battle, s));
    int plates = 0;
    // Waits at most 12 seconds at 60 frames a second and stops at the first plate of an enemy
    // other than the base, so the test does not depend on the exact time at which enemies come.
    for (int frame = 0; frame < 60 * 12 && plates == 0; ++frame) {
        env.app->stepFrame();
        for (const battle::UnitRef& enemy : model.m_enemies)
            if (enemy.get() != model.m_enemyBase.get() && battle->enemyInfoPlate(enemy->getEnemyUniqueId())) ++plates;
    }
    ASSERT_GT(plates, 0);
    env.app->stepFrame();
    // Each side's list holds its base too, which gets no marker, hence the minus one.
    EXPECT_EQ(display.markersShown(0), model.m_fieldUnits.size() - 1);
    EXPECT_EQ(display.markersShown(1), model.m_enemies.size() - 1);
    for (const battle::UnitRef& enemy : model.m_enemies) {
        engine::Node* plate = battle->enemyInfoPlate(enemy->getEnemyUniqueId());
        if (plate) EXPECT_FLOAT_EQ(plate->getPositionX(), enemy->m_x);
    }
    // The counter covers the enemies still waiting to appear and those on the field, without the
    // base: 5 waiting and 3 in the list, base included, make 7.
    EXPECT_EQ(display.getRemainEnemy(),
              static_cast<int>(model.m_enemyPopInfo.size()) + static_cast<int>(model.m_enemies.size()) - 1);
    EXPECT_EQ(display.getTransitTime(), BattleDisplay::elapsedText(model.m_transitTime));

    // The dash button: held, the battle runs at double speed and the button shows it.
    engine::ControlButton* dash = battle->dashButton();
    ASSERT_NE(dash, nullptr);
    // Used as a touch point without conversion, which works only while the button's parent has its
    // origin at the world's origin.
    engine::Vec2 at = dash->getPosition();
    env.app->touchBegan(2, at);
    // The button's state is checked after a frame, both when pressed and when let go. The dash
    // lasts only as long as the touch does.
    env.app->stepFrame();
    EXPECT_TRUE(model.m_isDash);
    EXPECT_TRUE(dash->isSelected());
    env.app->touchEnded(2, at);
    env.app->stepFrame();
    EXPECT_FALSE(model.m_isDash);
    EXPECT_FALSE(dash->isSelected());
}

TEST_F(BattleHudTest, ATouchOnASkillGaugeFiresTheSkillWithoutClaimingTheTouch) {
    BattleLayer* battle = fight();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.m_vq = 50000;
    tap(panelCentre(battle, 0));
    ASSERT_FALSE(model.deckUnit(0)->m_isStandby);
    env.app->runFor(0.2f);
    engine::Sprite* gauge = battle->skillGauge(0);
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(gauge->isVisible());
    EXPECT_FLOAT_EQ(battle->skillGaugePercent(0), model.m_skillSlots[0].gauge);
    EXPECT_EQ(battle->skillMarkShown(0), 1) << "ready, the energy above the cost";
    EXPECT_EQ(battle->skillCostLabel(0)->getString(), std::to_string(model.m_skillSlots[0].cost));

    int vq = model.m_vq;
    // A point off the gauge's position but still on it, so the whole gauge is known to take the
    // touch and not just its middle.
    engine::Vec2 onGauge = gauge->getPosition() + engine::Vec2(scaled(20), 0);
    env.app->touchBegan(4, onGauge);
    EXPECT_EQ(battle->heldSlot(), -1) << "not claimed: no panel reacts";
    // The energy drops when the touch begins, before any frame is stepped and before the finger is
    // lifted.
    EXPECT_LT(model.m_vq, vq) << "fired: the cost is paid";
    env.app->touchEnded(4, onGauge);
    // The cut-in comes over the battle, and goes after its time.
    CommandSkillEffectLayer* cutIn = nullptr;
    // The cut-in is a child of the running scene, not of the battle layer, so the scene's children
    // are searched. It has half a second, 30 frames, to appear.
    for (int frame = 0; frame < 30 && !cutIn; ++frame) {
        env.app->stepFrame();
        for (engine::Node* child : env.app->runningScene()->getChildren())
            if (auto* layer = dynamic_cast<CommandSkillEffectLayer*>(child)) cutIn = layer;
    }
    ASSERT_NE(cutIn, nullptr);
    EXPECT_EQ(battle->skillGaugePercent(0), model.m_skillSlots[0].gauge);
    // The gauge read as ready before the touch; firing must have lowered it, and the drawn
    // percentage must agree with the slot in the model.
    EXPECT_LT(battle->skillGaugePercent(0), 100.0f);
    env.app->runFor(5.0f);
    for (engine::Node* child : env.app->runningScene()->getChildren())
        EXPECT_EQ(dynamic_cast<CommandSkillEffectLayer*>(child), nullptr);
}

TEST_F(BattleHudTest, SlotBuffIconsAndEnemyBalloonsShowTheModelsEntries) {
    BattleLayer* battle = fight();
    ASSERT_NE(battle, nullptr);
    battle::BattleModel& model = battle->model();
    model.m_vq = 50000;
    for (int s = 0; s < 5; ++s)
        if (battle->panel(s)) tap(panelCentre(battle, s));
    // The enemy base is in the list as well, so two entries mean that at least one real enemy has
    // come.
    for (int frame = 0; frame < 60 * 12 && model.m_enemies.size() < 2; ++frame) env.app->stepFrame();
    ASSERT_GE(model.m_enemies.size(), 2u);
    model.setPaused(true);  // the entries below stay as set
    // An entry holds the code, the element, the count and an item id. Code 62 draws the picture of
    // its own id, while code 63 with id 1002002 draws 1002006. The empty entry comes last, so it
    // must also clear what the rows before it have shown.
    struct Case {
        battle::buffList entry;
        const char* icon;  // fragment of the icon's picture, null: hidden
        bool up;
        bool element;
        const char* count;
    } cases[] = {
        {{1, 0, 3, 0}, "buff_atk", true, false, "x 3"},
        {{27, 2, 1, 0}, "buff_def", false, true, "x 1"},  // defence down of element 2
        {{64, 0, 1, 0}, "icon_s", true, false, "x 1"},
        {{62, 0, 2, 1006001}, "item/1006001.png", true, false, "x 2"},
        // The stage of this quest has element 3 (r = 0).
        {{63, 0, 1, 1002002}, "item/1002006.png", true, false, "x 1"},
        {{0, 0, 0, 0}, nullptr, false, false, ""},
    };
    for (const Case& c : cases) {
        // Every row is written to the same slot, so each one also checks that the icon, arrow,
        // element and count of the row before are replaced.
        model.m_slotBuffShown[0] = c.entry;
        env.app->stepFrame();
        engine::Sprite* icon = battle->buffIcon(0);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->isVisible(), c.icon != nullptr) << c.entry.code;
        if (c.icon) {
            // Only a fragment of the texture's key is compared, which leaves the folder and the
            // rest of the file name open.
            EXPECT_NE(icon->getTexture()->getKey().find(c.icon), std::string::npos) << c.entry.code;
            EXPECT_TRUE(battle->buffArrow(0)->isVisible());
            EXPECT_NE(battle->buffArrow(0)->getTexture()->getKey().find(c.up ? "arraw_u" : "arraw_d"),
                      std::string::npos)
                << c.entry.code;
        }
        EXPECT_EQ(battle->buffElement(0)->isVisible(), c.element) << c.entry.code;
        EXPECT_EQ(battle->buffCount(0)->getString(), c.count) << c.entry.code;
    }
    // The arrow is drawn at its own size, as large as the kind icon beside
    // it; the element icon at a tenth of its picture.
    model.m_slotBuffShown[0] = cases[0].entry;
    env.app->stepFrame();
    EXPECT_FLOAT_EQ(battle->buffArrow(0)->getScale(), 1.0f);
    EXPECT_FLOAT_EQ(battle->buffArrow(0)->boundingBox().size.width, battle->buffIcon(0)->boundingBox().size.width);
    EXPECT_FLOAT_EQ(battle->buffElement(0)->getScale(), 0.1f);

    battle::BattleUnit* enemy = model.m_enemies.back().get();
    // The balloon is tested on an ordinary enemy; the last entry is taken and must not be the
    // base.
    ASSERT_FALSE(enemy->isBase());
    enemy->m_balloonName = "attack_down";
    env.app->stepFrame();
    engine::Node* balloon = battle->enemyBalloon(enemy->getEnemyUniqueId());
    ASSERT_NE(balloon, nullptr);
    EXPECT_FLOAT_EQ(balloon->getPositionX(), enemy->m_x + misc::getScreenRate(40));
    // Drawn at its own size, its word and arrow inside it.
    EXPECT_FLOAT_EQ(balloon->getScale(), 1.0f);
    ASSERT_EQ(balloon->getChildrenCount(), 2u);
    // A child's bounding box is in the balloon's own coordinates, so the plate is the rectangle
    // from (0, 0) to the balloon's content size, wherever the balloon stands on the field.
    const engine::Rect plate(0, 0, balloon->getContentSize().width, balloon->getContentSize().height);
    for (engine::Node* child : balloon->getChildren()) {
        const engine::Rect box = child->boundingBox();
        EXPECT_GE(box.getMinX(), plate.getMinX());
        EXPECT_LE(box.getMaxX(), plate.getMaxX());
        EXPECT_GE(box.getMinY(), plate.getMinY());
        EXPECT_LE(box.getMaxY(), plate.getMaxY());
    }
    // An empty name takes the balloon away with the next frame. The enemy itself is still there,
    // so its id remains valid for the lookup.
    enemy->m_balloonName.clear();
    env.app->stepFrame();
    EXPECT_EQ(battle->enemyBalloon(enemy->getEnemyUniqueId()), nullptr);
    model.setPaused(false);
}

}  // namespace
