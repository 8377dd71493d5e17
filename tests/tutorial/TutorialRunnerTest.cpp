// The commands, the runner, the mask and the speech window on the headless
// clock with injected touches, and the mends of the script restarts, the
// tips that finish without leaving, unknown keys and the speaker's name.
#include <gtest/gtest.h>

#include <string>

#include "Battle/BattleScene.h"
#include "Home/MypageScene.h"
#include "Misc/LightLoadingLayer/LightLoadingLayer.h"
#include "Misc/ZVLabel.h"
#include "Misc/misc.h"
#include "Tutorial/MaskLayer.h"
#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialSerifLayer.h"
#include "TutorialTestSupport.h"
#include "engine/base/Log.h"
#include "engine/scene/DrawNode.h"
#include "engine/sprite/Sprite.h"
#include "engine/text/LabelBMFont.h"
#include "engine/ui/ControlButton.h"

namespace {

using tutorialtest::TutorialEnvironment;

// Receives what the tests set off from both sides: poke is reached through the registry by a
// script's <call_method poke>, pressed through the button's touch-up-inside event. The two counts
// are kept apart, so a test can tell a line that ran from a tap that got through the overlay to
// the button.
class Probe : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(Probe)
    void poke() { ++pokes; }
    void pressed(engine::Ref*, engine::ControlEvent) { ++presses; }
    int pokes = 0;
    int presses = 0;
};

// Each test gets a new environment. The members are built before the constructor's body runs, so
// the progress and the backend's answer are set with env already in place. A test usually calls
// screenWithButton() first and then showTip(), because the script's lines look up names that the
// screen registers.
class TutorialRunnerTest : public ::testing::Test {
protected:
    TutorialRunnerTest() {
        // The main tutorial is over: the tips' scripts run.
        TutorialDirector::sharedInstance()->setProgress(10, 0);
        // A finishing script reports its progress to this address. The answer carries an empty
        // playerdata object, so the reports succeed without bringing new player values.
        env.backend->answer("PUT", std::string(hometest::HomeEnvironment::kBase) + "/api/tutorial/update", 200,
                            R"({"data":{"playerdata":{}}})");
    }
    // A screen with a button 100 wide and 50 high at (300, 200), "ok_button".
    Probe* screenWithButton(float width = 100, float height = 50) {
        engine::Scene* scene = engine::Scene::create();
        Probe* probe = Probe::create();
        scene->addChild(probe);
        button = misc::createControlButton(engine::Size(width, height));
        button->setPosition(engine::Vec2(300, 200));
        button->addTargetWithActionForControlEvents(probe, engine::cccontrol_selector(&Probe::pressed),
                                                    engine::ControlEvent::TOUCH_UP_INSIDE);
        probe->addChild(button);
        // The names must be registered before a script using them is shown, or its lines are
        // skipped as unknown. Tests that loop call this method again, and the name then stands for
        // the newer button, as the differing sizes in SpotRadiiFollowTheNodesShape need.
        TutorialLayer::registerNode("ok_button", button);
        TutorialLayer::registerMethod("poke", probe, engine::callfunc_selector(&Probe::poke));
        env.run(scene);
        return probe;
    }
    // Writes the text as the script of kPassiveTipsBase and opens it. The check on the overlay
    // does not end the test, so null can come back, and a caller that reads the overlay should
    // assert it first.
    TutorialLayer* showTip(const std::string& text) {
        env.tipScript(kPassiveTipsBase, text);
        TutorialLayer* overlay = TutorialLayer::show(kPassiveTipsBase);
        EXPECT_NE(overlay, nullptr);
        // The first lines run within this tenth of a second. It counts towards any wait in the
        // script, so a test that measures time has to add it.
        env.runFor(0.1f);
        return overlay;
    }
    // The zero-based index of the current line. It is one past the last line once the closing
    // finish has run, and that finish counts as a line even where the script does not write it.
    std::size_t position() const { return TutorialDirector::sharedInstance()->getPosition(); }
    // Gives the bodies in the order the backend lists its requests. Tests compare the whole list,
    // so a report sent twice or in another order fails as well as a missing one.
    std::vector<std::string> progressBodies() const {
        std::vector<std::string> out;
        for (const auto& r : env.backend->requests())
            if (r.url.find("tutorial/update") != std::string::npos) out.push_back(r.body);
        return out;
    }

    TutorialEnvironment env;
    engine::ControlButton* button = nullptr;
};

// Drives the command by hand with no overlay or clock: keys go in through sendEvent and each
// execute stands for one turn of the runner.
TEST_F(TutorialRunnerTest, WaitForTakesTheNewestKeyAfterItsFirstRun) {
    struct Case {
        const char* name;
        std::vector<std::string> beforeFirstRun;
        // An empty inner list is a run without a new key. It shows whether a key left over from an
        // earlier run is still taken.
        std::vector<std::vector<std::string>> laterRuns;  // keys delivered before each later run
        int doneOnRun;                                     // 0: never
    };
    // With "go" and then "other" delivered, the first later run takes "other", the newest, and
    // goes on waiting; the next run takes "go", so the wait is done on run 2. Delivered the other
    // way round, "go" is the newest and run 1 is enough.
    const Case cases[] = {
        {"the key before the first run is dropped", {"go"}, {{}, {}}, 0},
        {"the awaited key after it", {}, {{"go"}}, 1},
        {"the newer of two keys first", {}, {{"go", "other"}, {}}, 2},
        {"an awaited newest key wins", {}, {{"other", "go"}}, 1},
        {"empty keys do nothing", {}, {{""}, {""}}, 0},
    };
    for (const Case& c : cases) {
        TutorialWaitCommand* wait = TutorialWaitCommand::create("go");
        for (const auto& k : c.beforeFirstRun) wait->sendEvent(k);
        // The first run reports not done in every case, even with the awaited key delivered before
        // it, and that key is gone afterwards.
        EXPECT_FALSE(wait->execute(nullptr)) << c.name;
        int done = 0;
        // Stops at the first run that reports done, so done holds its one-based number, or 0 when
        // the runs are used up.
        for (size_t run = 0; run < c.laterRuns.size() && !done; ++run) {
            for (const auto& k : c.laterRuns[run]) wait->sendEvent(k);
            if (wait->execute(nullptr)) done = static_cast<int>(run) + 1;
        }
        EXPECT_EQ(done, c.doneOnRun) << c.name;
    }
}

// The wait command by itself drops a key sent before its first run, as the test above shows. The
// keeping checked here therefore has to happen on the way from the overlay to the command.
TEST_F(TutorialRunnerTest, AnEventThatComesBeforeItsWaitHasRunIsKeptForIt) {
    // Before: an answer quicker than the runner (the name registered, its
    // dialog closed) sent its event while the wait was the current line but
    // had not run yet; its first run dropped it and the script waited for good.
    struct Case {
        const char* name;
        bool waitIsCurrent;  // else the line before it is
    };
    for (const Case c : {Case{"the wait is the current line", true}, Case{"the line before it is", false}}) {
        screenWithButton();
        showTip("<wait_second 0.5>\n<wait_for go>\n<call_method poke>\n<wait_for never>\n");
        TutorialLayer* overlay = TutorialLayer::sharedInstance();
        ASSERT_NE(overlay, nullptr);
        if (c.waitIsCurrent) {
            // Goes frame by frame to stop in the short gap where the wait has become current but
            // has not run. A longer step could run past it. The limit of 120 frames ends the loop
            // if the position does not move.
            for (int i = 0; i < 120 && position() == 0u; ++i) env.app->stepFrame();
            ASSERT_EQ(position(), 1u) << c.name;
            // Makes sure the gap was really hit; after the wait's first run the event would be an
            // ordinary one and the case would prove nothing.
            ASSERT_TRUE(TutorialDirector::sharedInstance()->getCommand()->isFirstRun()) << c.name;
        }
        overlay->_sendEvent("go");
        // Long enough for both cases: where the event comes during <wait_second 0.5>, about 0.4
        // seconds of that line are still left. Position 3 then means that "go" was taken and the
        // poke line has run.
        env.runFor(0.7f);
        EXPECT_EQ(position(), 3u) << c.name;
        TutorialLayer::hide();
    }
}

TEST_F(TutorialRunnerTest, WaitSecondWaitsOnTheClock) {
    screenWithButton();
    showTip("<wait_second 1.5>\n<call_method poke>\n<wait_for never>\n");
    EXPECT_EQ(position(), 0u);
    // With the 0.1 seconds from showTip this makes 1.4, just short of the 1.5 awaited. The next
    // 0.2 bring it to 1.6, past the end, and the poke line is done in the same stretch.
    env.runFor(1.3f);
    EXPECT_EQ(position(), 0u);
    env.runFor(0.2f);
    EXPECT_EQ(position(), 2u);

    // A wait of nothing is done on its second run at the earliest.
    TutorialDelayCommand* none = TutorialDelayCommand::create(0);
    // The first run only starts the delay, even one of zero seconds. The done event is sent by
    // hand here, so the second run can finish without the clock moving.
    EXPECT_FALSE(none->execute(nullptr));
    none->sendEvent(TutorialLayer::kDelayDoneEvent);
    EXPECT_TRUE(none->execute(nullptr));
}

TEST_F(TutorialRunnerTest, CallsGoThroughTheRegistryAndUnknownKeysAreSkipped) {
    Probe* probe = screenWithButton();
    // The capture has to start before showTip, which already runs the first lines and so logs
    // their messages.
    engine::Log::Capture log;
    TutorialLayer* overlay = showTip(
        "<call_method poke>\n<call_method gone>\n<show_finger gone>\n<show_finger_guard>\n<call_method poke>\n"
        "<wait_for never>\n");
    env.runFor(0.3f);
    EXPECT_EQ(probe->pokes, 2);
    // The lines count from 0: pokes at 0 and 4, unknown keys at 1 to 3, and the endless wait at 5.
    // Two pokes show that the line after the skipped ones still runs.
    EXPECT_EQ(position(), 5u) << "every line with an unknown key is passed over";
    EXPECT_TRUE(log.contains("no operation under \"gone\", line skipped"));
    EXPECT_TRUE(log.contains("no node under \"gone\", line skipped"));
    // A tag without a value gets this text as its argument, and it is then looked up like any
    // other key.
    EXPECT_TRUE(log.contains("no node under \"ARGUMENT_IS_NOT_DEFINED\", line skipped"));
    EXPECT_EQ(overlay->getHighlight(), TutorialLayer::Highlight::None);
}

// Each case taps once on the button's centre and once far outside it. A tap ends either as a press
// on the button, as a tap event recorded by the overlay, or, where the outside is open, as
// neither.
TEST_F(TutorialRunnerTest, TouchesByHighlight) {
    struct Case {
        const char* script;
        bool buttonWorks;  // a tap inside the node
        bool outsidePasses;
    };
    const Case cases[] = {
        {"<wait_for never>\n", false, false},
        {"<show_finger ok_button>\n<wait_for never>\n", true, false},
        {"<show_finger_guard ok_button>\n<wait_for never>\n", false, false},
        {"<show_finger ok_button>\n<change_thumbnail>\n<wait_for never>\n", false, false},
        {"<show_finger ok_button>\n<hide_finger>\n<wait_for never>\n", false, false},
        {"<show_finger all>\n<wait_for never>\n", true, true},
    };
    for (const Case& c : cases) {
        Probe* probe = screenWithButton();
        TutorialLayer* overlay = showTip(c.script);
        ASSERT_NE(overlay, nullptr);
        env.app->tap(engine::Vec2(300, 200));
        env.app->tap(engine::Vec2(30, 30));
        env.runFor(0.1f);
        EXPECT_EQ(probe->presses, c.buttonWorks ? 1 : 0) << c.script;
        size_t taps = 0;
        for (const auto& e : overlay->getEvents()) taps += e == TutorialLayer::kTapEvent;
        // A tap that the overlay holds back is recorded. With <show_finger ok_button> the button
        // takes one and the overlay the other, so 0 + 1 = 1; without a highlight both are held
        // back, which gives 2; with "all" there are none.
        EXPECT_EQ(taps, static_cast<size_t>((c.buttonWorks ? 0 : 1) + (c.outsidePasses ? 0 : 1))) << c.script;
        TutorialLayer::hide();
    }
}

TEST_F(TutorialRunnerTest, SpotRadiiFollowTheNodesShape) {
    struct Case {
        float width, height;
        float radiusX, radiusY;
    };
    // The longer radius is 0.65 of the node's width, and the other is shortened by the ratio of
    // the sides. For 100 by 50 that is 65 and 65 * 0.5 = 32.5. For 50 by 100 the width still sets
    // the size: 32.5 upwards and 16.25 across, so the spot is smaller than the tall node.
    const Case cases[] = {{100, 50, 65, 32.5f}, {50, 100, 16.25f, 32.5f}, {80, 80, 52, 52}};
    for (const Case& c : cases) {
        screenWithButton(c.width, c.height);
        TutorialLayer* overlay = showTip("<show_finger ok_button>\n<wait_for never>\n");
        ASSERT_NE(overlay, nullptr);
        engine::DrawNode* spot = overlay->getMask()->getSpot();
        ASSERT_NE(spot, nullptr);
        float maxX = 0, maxY = 0;
        // Measures the spot from its drawn points, taken from its own centre, and multiplies by
        // the node's scale, so the check holds however the size is split between shape and scale.
        for (const engine::Vec2& v : spot->getVertices()) {
            maxX = std::max(maxX, v.x);
            maxY = std::max(maxY, v.y);
        }
        EXPECT_NEAR(maxX * spot->getScaleX(), c.radiusX, 0.01f) << c.width << "x" << c.height;
        EXPECT_NEAR(maxY * spot->getScaleY(), c.radiusY, 0.01f) << c.width << "x" << c.height;
        // This blending adds the source times the screen's colour to the screen's colour, so the
        // spot brightens what is already drawn instead of covering it.
        EXPECT_EQ(spot->getBlendFunc(), (engine::BlendFunc{engine::blend::DST_COLOR, engine::blend::ONE}));
        // The area for touches keeps the node's full size and does not shrink to the ellipse of
        // light.
        engine::Rect hit = overlay->getMask()->getHitRect();
        EXPECT_FLOAT_EQ(hit.size.width, c.width);
        EXPECT_FLOAT_EQ(hit.size.height, c.height);
        EXPECT_TRUE(overlay->getMask()->getPointer()->isVisible());
        TutorialLayer::hide();
    }
}

TEST_F(TutorialRunnerTest, SpeechLinesTypeWithRedRangesAndCloseOnTheSecondTap) {
    screenWithButton();
    Player::sharedInstance()->initWithJson(hometest::parse(R"({"playeraccount":{"name":"<red>ゼロ"}})"));
    showTip("<set_speaker -1>\n<red>あ</red>い<br><player_name>\n<call_method poke>\n<wait_for never>\n");
    TutorialSerifLayer* window = TutorialSerifLayer::sharedInstance();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getFullText(), "あい\n<red>ゼロ") << "the name is shown, not read as markup";
    EXPECT_EQ(window->getSpeakerLabel()->getString(), "???");
    // The full text has 10 characters: two, the line break, the five of "<red>" and the name's
    // two. Fewer than 9 after a tenth of a second means the line is still being typed.
    EXPECT_LT(window->getShownCharacters(), 9);
    env.runFor(1.0f);
    EXPECT_EQ(window->getShownText(), window->getFullText());
    engine::LabelBMFont* label = window->getTextLabel();
    ASSERT_NE(label->getCharacterSprite(0), nullptr);
    // The red range covers the first character only, so the second must be white again.
    EXPECT_EQ(label->getCharacterSprite(0)->getColor(), engine::Color3B(255, 0, 0));
    EXPECT_EQ(label->getCharacterSprite(1)->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(position(), 1u) << "the line waits for the window";

    // Shown in full: the next tap closes it and the script goes on.
    env.app->tap(engine::Vec2(30, 30));
    env.runFor(0.2f);
    // The window is gone from here on, so the pointer taken above must not be used any more.
    EXPECT_EQ(TutorialSerifLayer::sharedInstance(), nullptr);
    EXPECT_EQ(position(), 3u);
}

TEST_F(TutorialRunnerTest, TheFirstTapCompletesALineAndOverlayTapsAreDropped) {
    screenWithButton();
    TutorialLayer* overlay = showTip("一二三四五六七八九十\n<wait_for never>\n");
    TutorialSerifLayer* window = TutorialSerifLayer::sharedInstance();
    ASSERT_NE(window, nullptr);
    env.app->tap(engine::Vec2(30, 30));
    env.runFor(0.05f);
    // The tap fills in the whole line at once but does not close the window, so the position stays
    // at 0.
    EXPECT_EQ(window->getShownText(), "一二三四五六七八九十");
    EXPECT_EQ(position(), 0u);
    EXPECT_TRUE(overlay->getEvents().empty()) << "the window takes the touches first";
    // "tap" keys reaching the line are taken and dropped.
    TutorialLayer::sendEvent(TutorialLayer::kTapEvent);
    env.runFor(0.2f);
    EXPECT_EQ(position(), 0u);
    // The line is already complete, so one tap is enough to close it. A further one cannot move
    // the script, since the next line waits for a key that does not come.
    env.app->tap(engine::Vec2(30, 30));
    env.app->tap(engine::Vec2(30, 30));
    env.runFor(0.2f);
    EXPECT_EQ(position(), 1u);
}

TEST_F(TutorialRunnerTest, AScriptShownAgainStartsAgainFromItsFirstLine) {
    // Before: a speech line whose first run was spent never showed its
    // window again and waited for ever.
    screenWithButton();
    showTip("もう一度\n<wait_for go>\n");
    ASSERT_NE(TutorialSerifLayer::sharedInstance(), nullptr);
    // Two taps get past the line wherever the typing stands: one completes it if needed, the next
    // closes it.
    env.app->tap(engine::Vec2(30, 30));
    env.app->tap(engine::Vec2(30, 30));
    env.runFor(0.2f);
    EXPECT_EQ(position(), 1u);
    TutorialLayer::hide();

    // Opened directly, since showTip would write the script again. The tip may be shown a second
    // time because its finish has not run yet and it does not count as seen.
    ASSERT_NE(TutorialLayer::show(kPassiveTipsBase), nullptr);
    env.runFor(0.1f);
    EXPECT_EQ(position(), 0u);
    EXPECT_NE(TutorialSerifLayer::sharedInstance(), nullptr) << "the line shows its window again";
    env.app->tap(engine::Vec2(30, 30));
    env.app->tap(engine::Vec2(30, 30));
    env.runFor(0.2f);
    EXPECT_EQ(position(), 1u);
    TutorialLayer::sendEvent("go");
    env.runFor(0.1f);
    EXPECT_EQ(position(), 3u) << "the wait took its key after its first run, then the finish ran";
}

TEST_F(TutorialRunnerTest, TipFinishesReportProgressOnceAndNeverReplay) {
    struct Case {
        const char* script;
        bool overlayStays;
    };
    const Case cases[] = {{"<show_finger all>\n<finish noreplace>\n", true}, {"<finish>\n", false}};
    for (const Case& c : cases) {
        // The case before has marked the tip as seen, and show() would return null without this
        // reset. The requests are cleared too, so the bodies compared below belong to one case.
        TutorialDirector::sharedInstance()->setProgress(10, 0);
        env.backend->clearRequests();
        screenWithButton();
        showTip(c.script);
        env.runFor(2.0f);
        env.deliver();
        EXPECT_TRUE(TutorialDirector::sharedInstance()->isDonePassiveTips(kPassiveTipsBase)) << c.script;
        EXPECT_EQ(TutorialLayer::isFound(), c.overlayStays) << c.script;
        // The step goes out first under number 1, unchanged at 10. The tips' mask follows under
        // number 2: it was 0, and kPassiveTipsBase adds the bit of value 1.
        EXPECT_EQ(progressBodies(), std::vector<std::string>({R"({"tutorial_no":"1","progress":"10"})",
                                                              R"({"tutorial_no":"2","progress":"1"})"}))
            << c.script;
        EXPECT_EQ(TutorialLayer::show(kPassiveTipsBase), nullptr) << "a seen tip stays quiet";
        // Needed after <finish noreplace>, whose overlay is still up and would reach into the next
        // case.
        TutorialLayer::hide();
    }
}

TEST_F(TutorialRunnerTest, TheTipsFollowTheStepWhenTheStepRequestFails) {
    env.backend->clearRules();
    // The first request fails with 500 and the next one meets the 200 below. The fixture's own
    // answer is cleared first so that it cannot take the place of the failure.
    env.backend->answer("PUT", std::string(hometest::HomeEnvironment::kBase) + "/api/tutorial/update", 500, "", 1);
    env.backend->answer("PUT", std::string(hometest::HomeEnvironment::kBase) + "/api/tutorial/update", 200,
                        R"({"data":{"playerdata":{}}})");
    TutorialDirector::sharedInstance()->setProgress(10, 1041);
    TutorialDirector::sharedInstance()->sendProgressToServer();
    env.deliver();
    env.deliver();
    // The failed step is not sent again, and its failure does not hold back the mask.
    EXPECT_EQ(progressBodies(), std::vector<std::string>({R"({"tutorial_no":"1","progress":"10"})",
                                                          R"({"tutorial_no":"2","progress":"1041"})"}));
}

TEST_F(TutorialRunnerTest, ProgressFromThePlayer) {
    struct Case {
        const char* tutorials;
        int startStep, startMask;
        int step, mask;
    };
    // Steps 4 and 10 are taken as they are, while 2 and 77 become 0; the mask is taken over in
    // each case. The starting values differ from the expected ones, so a value left untouched
    // shows up as a failure.
    const Case cases[] = {
        {R"([{"tutorial_no":1,"progress":2},{"tutorial_no":2,"progress":5}])", 9, 0, 0, 5},
        {R"([{"tutorial_no":1,"progress":4},{"tutorial_no":2,"progress":1041}])", 9, 0, 4, 1041},
        {R"([{"tutorial_no":1,"progress":10},{"tutorial_no":2,"progress":2047}])", 3, 0, 10, 2047},
        {R"([{"tutorial_no":1,"progress":77},{"tutorial_no":2,"progress":0}])", 3, 5, 0, 0},
    };
    for (const Case& c : cases) {
        TutorialDirector::sharedInstance()->setProgress(c.startStep, c.startMask);
        Player::sharedInstance()->initWithJson(
            hometest::parse(std::string(R"({"playertutorials":)") + c.tutorials + "}"));
        TutorialLayer::setProgressFromPlayer();
        EXPECT_EQ(TutorialDirector::sharedInstance()->getCurrentScene(), c.step) << c.tutorials;
        EXPECT_EQ(TutorialDirector::sharedInstance()->getTipsMask(), c.mask) << c.tutorials;
    }
}

TEST_F(TutorialRunnerTest, APrologueOverBeforeItsOverlayLeavesTheBattleItsStep) {
    // Before: the battle at step 1 opened the prologue again, which led into
    // the battle again, for ever.
    TutorialDirector::sharedInstance()->setProgress(1, 0);
    // The battle has to be the running scene before the call: the step then moves from 1 to 2 and
    // no scene is queued, which breaks the circle.
    env.run(BattleScene::create());
    EXPECT_FALSE(TutorialLayer::replaceSceneToCurrentTutorial());
    EXPECT_EQ(TutorialDirector::sharedInstance()->getCurrentScene(), 2);
    EXPECT_EQ(hometest::HomeEnvironment::nextScene(), nullptr);
    EXPECT_EQ(env.runningName(), "BattleScene");
}

TEST_F(TutorialRunnerTest, TheBusyOverlayOfTheHomeAlwaysComesDown) {
    // A home step whose script has no speech line: before, the home's busy
    // overlay waited for a notification that never came.
    TutorialDirector::sharedInstance()->setProgress(9, 0);
    env.stepScript(kTutorialScenesMypage, "<wait_second 0.2>\n<finish>\n");
    env.run(MypageScene::create());
    // Still inside the script's 0.2 seconds, so the overlay must be up. The second that follows
    // covers the rest of the wait and the finish, which takes the step from 9 to 10.
    env.runFor(0.05f);
    EXPECT_TRUE(TutorialLayer::isFound());
    env.runFor(1.0f);
    EXPECT_FALSE(TutorialLayer::isFound());
    EXPECT_FALSE(LightLoadingLayer::isShow());
    EXPECT_EQ(TutorialDirector::sharedInstance()->getCurrentScene(), 10);
}

}  // namespace
