// The story player on the headless clock with injected touches: typing and
// its pace, taps, the skip button held, going back by button and by swipe,
// portraits and names, narration, balloon stacking, wipes, and where each
// end type leads.
#include <gtest/gtest.h>

#include "Data/Player.h"
#include "StoryTestSupport.h"
#include "Home/SelectAreaScene.h"
#include "Mission/MissionSelectionScene.h"
#include "Story/StoryRoad.h"
#include "Tutorial/TutorialCommand.h"
#include "Tutorial/TutorialDirector.h"
#include "Tutorial/TutorialLayer.h"
#include "support/SceneName.h"

namespace {

using namespace storytest;

// Long enough to be still typing once the balloon stack has scrolled.
const char* kTwoTalks =
    "4,1\n"
    "2,1,1001,0,1,0,あいうえおかきくけこさしすせそたちつてと\n"
    "2,2,1001,1011,0,2,なにぬねのはひふへほまみむめもやゆよらり\n"
    "1\n";
// Twenty characters and the line's final line feed.
constexpr std::size_t kTalkLength = 21;

class StoryPlayerTest : public ::testing::Test {
protected:
    // Steps frames until the step at `index` runs (at most `limit` frames).
    void until(StoryLayer* layer, int index, int limit = 600) {
        for (int i = 0; i < limit && layer->getIndex() != index; ++i) env.app->stepFrame();
        ASSERT_EQ(layer->getIndex(), index);
    }
    // Frames until the balloon stack has scrolled (taps are not taken meanwhile).
    void settle(StoryLayer* layer) {
        for (int i = 0; i < 60 && layer->isScrolling(); ++i) env.app->stepFrame();
        ASSERT_FALSE(layer->isScrolling());
    }
    // Types the current speech step to its end.
    void finishTyping(StoryLayer* layer) {
        ssTalk* talk = talkAt(layer, layer->getIndex());
        ASSERT_NE(talk, nullptr);
        if (talk->getTyped() == 0) env.app->stepFrame();  // the step's first frame
        settle(layer);
        if (talk->getTyped() <= talk->getPieces().size()) env.tapScreen();
        ASSERT_EQ(talk->getTyped(), talk->getPieces().size() + 1);
    }
    StoryEnvironment env;
};

TEST_F(StoryPlayerTest, TypesOneCharacterPerFrameAndATapTypesTheRest) {
    StoryLayer* layer = env.play(kTwoTalks);
    ASSERT_EQ(layer->getStepCount(), 4u);
    until(layer, 1);
    env.app->stepFrame();
    ssTalk* talk = talkAt(layer, 1);
    EXPECT_EQ(talk->getTyped(), 1u);
    EXPECT_EQ(typedText(layer->getOpenBalloon()), "あ");
    env.app->stepFrame();
    EXPECT_EQ(typedText(layer->getOpenBalloon()), "あい");
    EXPECT_FALSE(layer->getArrow()->isVisible());
    // While the stack scrolls (0.2 s) a tap is not taken.
    env.tapScreen();
    EXPECT_EQ(talk->getTyped(), 3u);
    settle(layer);
    EXPECT_LT(talk->getTyped(), kTalkLength);
    // Then a tap types the rest at once; the balloon moves into the stack and the arrow shows.
    env.tapScreen();
    EXPECT_EQ(talk->getTyped(), kTalkLength + 1);
    EXPECT_TRUE(layer->getArrow()->isVisible());
    EXPECT_EQ(layer->getOpenBalloon(), nullptr);
    EXPECT_EQ(layer->getBalloonCount(), 1);
    engine::Node* first = layer->getBalloonStack()->getChildByTag(StoryLayer::kBalloonTagBase);
    EXPECT_EQ(typedText(first), "あいうえおかきくけこさしすせそたちつてと\n");
    // The next tap ends the step.
    env.tapScreen();
    EXPECT_EQ(layer->getIndex(), 2);
    EXPECT_FALSE(layer->getArrow()->isVisible());
}

TEST_F(StoryPlayerTest, PaceCodesWaitFramesBetweenCharacters) {
    StoryLayer* layer = env.play("2,1,0,0,1,0,#52あい#50うえ\n1\n");
    ssTalk* talk = talkAt(layer, 0);
    // Frame 1: the code and no character yet (the counter starts again).
    EXPECT_EQ(talk->getTyped(), 1u);
    int frames = 0;
    while (talk->getTyped() < 2 && frames < 20) {
        env.app->stepFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 5);  // four frames of waiting, then the character
    frames = 0;
    while (talk->getTyped() < 3 && frames < 20) {
        env.app->stepFrame();
        ++frames;
    }
    EXPECT_EQ(frames, 5);
    // "#50": back to a character every frame.
    env.app->stepFrame();  // the code and "う"? the code alone consumes no frame's character
    std::size_t before = talk->getTyped();
    env.app->stepFrame();
    EXPECT_EQ(talk->getTyped(), before + 1);
}

TEST_F(StoryPlayerTest, PortraitsAndNamesFollowTheSpeakers) {
    StoryLayer* layer = env.play(kTwoTalks);
    until(layer, 1);
    env.app->stepFrame();
    EXPECT_EQ(layer->getPortraitId(0), 1001);
    EXPECT_EQ(layer->getPortraitId(1), 0);
    ASSERT_NE(layer->getPortrait(0), nullptr);
    EXPECT_EQ(layer->getPortrait(1), nullptr);
    EXPECT_TRUE(layer->getNameLabel(0)->isVisible());
    EXPECT_EQ(layer->getNameLabel(0)->getString(), "レン");
    EXPECT_FALSE(layer->getNameLabel(1)->isVisible());
    EXPECT_EQ(layer->getPortrait(0)->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(layer->getPopupBackground()->getOpacity(), 0);
    engine::Sprite* left = layer->getPortrait(0);
    finishTyping(layer);
    env.tapScreen();
    env.app->stepFrame();
    // The same left portrait stays, darkened; the right one comes with its name.
    EXPECT_EQ(layer->getPortrait(0), left);
    EXPECT_EQ(left->getColor(), engine::Color3B(96, 96, 96));
    EXPECT_EQ(layer->getPortraitId(1), 1011);
    EXPECT_FALSE(layer->getNameLabel(0)->isVisible());
    EXPECT_EQ(layer->getNameLabel(1)->getString(), "ミナ");
}

TEST_F(StoryPlayerTest, NarrationShowsAnOpaquePopupAndLargeText) {
    StoryLayer* layer = env.play("2,0,0,0,0,0,ナレーション\n1\n");
    EXPECT_EQ(layer->getPopupBackground()->getOpacity(), 255);
    ASSERT_NE(layer->getOpenBalloon(), nullptr);
    EXPECT_EQ(layer->getOpenBalloon()->getOpacity(), 0);
    EXPECT_EQ(layer->getCursor().fontSize, 36.0f);
    EXPECT_EQ(layer->getCursor().lineWidth, 648.0f);
    EXPECT_EQ(layer->getNameLabel(0)->isVisible(), false);
}

TEST_F(StoryPlayerTest, TheCursorWrapsAtTheLineWidthAndItsFifthLineOverTheFirst) {
    StoryTextCursor cursor;
    cursor.fontSize = 23.0f;
    cursor.lineWidth = 414.0f;
    std::vector<float> lines{cursor.y};
    for (int i = 0; i < 200 && lines.size() < 5; ++i) {
        float y = cursor.y;
        cursor.advance(true);
        if (cursor.y != y) lines.push_back(cursor.y);
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], -33.0f);
    EXPECT_EQ(lines[3], -99.0f);
    EXPECT_EQ(lines[4], lines[0]);
    // Half width for one-byte characters: twice as many fit on a line.
    StoryTextCursor narrow;
    narrow.lineWidth = 414.0f;
    int wide = 0, half = 0;
    for (StoryTextCursor c = cursor; c.y == cursor.y; ++wide) c.advance(true);
    for (StoryTextCursor c = narrow; c.y == narrow.y; ++half) c.advance(false);
    EXPECT_GT(half, wide * 3 / 2);
}

TEST_F(StoryPlayerTest, PunctuationAfterAWrapHangsAtTheEndOfTheLineBefore) {
    StoryTextCursor cursor;
    cursor.fontSize = 23.0f;
    cursor.lineWidth = 414.0f;
    while (cursor.y == 0.0f) cursor.advance(true);
    const float lineEnd = cursor.hangX;
    float x = -1, y = -1;
    EXPECT_FALSE(cursor.hang("起", x, y));  // any other character starts the new line
    EXPECT_TRUE(cursor.hang("。", x, y));
    EXPECT_EQ(x, lineEnd);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(cursor.x, 0.0f);              // the next character still begins the new line
    EXPECT_FALSE(cursor.hang("、", x, y));  // only one hangs
    cursor.advance(true);
    EXPECT_FALSE(cursor.hang("。", x, y));  // not after a character within the line
}

TEST_F(StoryPlayerTest, BackShowsTheEarlierBalloonTypedAndATapGoesOnAgain) {
    StoryLayer* layer = env.play(kTwoTalks);
    until(layer, 1);
    env.app->stepFrame();
    EXPECT_FALSE(layer->getBackButton()->isVisible());  // no speech before the first one
    finishTyping(layer);
    env.tapScreen();
    env.app->stepFrame();
    ASSERT_EQ(layer->getIndex(), 2);
    EXPECT_TRUE(layer->getBackButton()->isVisible());
    EXPECT_TRUE(layer->getBackButton()->isEnabled());
    ASSERT_NE(layer->getOpenBalloon(), nullptr);

    env.pressBack(layer);
    EXPECT_EQ(layer->getIndex(), 1);
    EXPECT_EQ(layer->getDirection(), -1);
    EXPECT_EQ(env.sounds().back(), StoryLayer::kTapSe);
    // The open balloon went; the earlier one is shown whole, with no new balloon.
    EXPECT_EQ(layer->getOpenBalloon(), nullptr);
    EXPECT_EQ(layer->getBalloonCount(), 1);
    ssTalk* first = talkAt(layer, 1);
    EXPECT_EQ(first->getTyped(), first->getPieces().size() + 1);
    env.app->runFrames(20);  // the stack scrolls
    EXPECT_EQ(layer->getStackPosition(), 0);
    engine::Node* balloon = layer->getBalloonStack()->getChildByTag(StoryLayer::kBalloonTagBase);
    EXPECT_TRUE(balloon->isVisible());
    EXPECT_EQ(balloon->getScale(), 1.0f);

    // A tap goes forward: the second speech types again into a new balloon.
    env.tapScreen();
    env.app->stepFrame();
    EXPECT_EQ(layer->getIndex(), 2);
    EXPECT_EQ(layer->getDirection(), 1);
    ASSERT_NE(layer->getOpenBalloon(), nullptr);
    finishTyping(layer);
    EXPECT_EQ(layer->getBalloonCount(), 2);
    env.app->runFrames(20);
    // The older balloon greys and shrinks once the next one starts.
    env.tapScreen();
    env.app->runFrames(20);
    EXPECT_EQ(balloon->getScale(), 0.9f);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(balloon)->getColor(), engine::Color3B(120, 120, 120));
}

TEST_F(StoryPlayerTest, ASwipeUpGoesBackOnlyWhereTheBackButtonShows) {
    StoryLayer* layer = env.play(kTwoTalks);
    until(layer, 1);
    env.app->stepFrame();
    settle(layer);
    // No earlier speech: a swipe up is a tap (it types the rest), never a way back.
    env.swipe(30.0f);
    EXPECT_EQ(layer->getIndex(), 1);
    EXPECT_EQ(layer->getDirection(), 1);
    EXPECT_EQ(talkAt(layer, 1)->getTyped(), kTalkLength + 1);
    env.tapScreen();
    env.app->stepFrame();
    ASSERT_EQ(layer->getIndex(), 2);
    settle(layer);
    // A short move is a tap.
    env.swipe(10.0f);
    EXPECT_EQ(layer->getIndex(), 2);
    EXPECT_EQ(talkAt(layer, 2)->getTyped(), talkAt(layer, 2)->getPieces().size() + 1);
    env.app->runFrames(20);
    // A long one goes back.
    env.swipe(30.0f);
    env.app->stepFrame();
    EXPECT_EQ(layer->getIndex(), 1);
}

TEST_F(StoryPlayerTest, HoldingSkipRunsToTheEndWhichStillNeedsATap) {
    StoryLayer* layer = env.play(std::string(kTwoTalks), 3);
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(1);
    selection->setSelectCategoryId(1);
    selection->setSelectAreaNo(1);
    selection->setSelectStageNo(1);
    until(layer, 1);
    env.holdSkip(layer);
    env.app->stepFrame();
    // Typed at once, finished on the next frame.
    EXPECT_EQ(talkAt(layer, 1)->getTyped(), kTalkLength + 1);
    env.app->stepFrame();
    EXPECT_EQ(layer->getIndex(), 2);
    env.app->runFrames(10);
    ASSERT_EQ(layer->getIndex(), 3);
    EXPECT_TRUE(layer->getCover()->isVisible());
    // The dim cover shows both buttons, disabled.
    EXPECT_TRUE(layer->getSkipButton()->isVisible());
    EXPECT_FALSE(layer->getBackButton()->isEnabled());
    env.app->runFrames(30);
    EXPECT_EQ(env.running(), layer->getParent());
    env.releaseSkip(layer);
    env.app->stepFrame();
    env.tapScreen();
    EXPECT_EQ(env.nextName(), "MissionSelectionScene");
}

TEST_F(StoryPlayerTest, AWipeLoadsTheBackgroundOfTheDirection) {
    StoryLayer* layer = env.play(
        "4,1\n"
        "2,1,0,0,1,0,あ\n"
        "3,0,2,3\n"
        "2,1,1001,0,1,0,い\n"
        "1\n");
    until(layer, 1);
    EXPECT_EQ(layer->getBackgroundNumber(), 1);
    finishTyping(layer);
    env.tapScreen();
    ASSERT_EQ(layer->getIndex(), 2);
    env.app->stepFrame();
    EXPECT_TRUE(layer->isWipeRunning());
    // Touches are not taken while the wipe runs.
    env.tapScreen();
    until(layer, 3);
    EXPECT_EQ(layer->getBackgroundNumber(), 3);
    EXPECT_FALSE(layer->isWipeRunning());
    env.app->stepFrame();
    EXPECT_EQ(talkAt(layer, 3)->getTyped(), 1u);  // the tap during the wipe was not kept
    finishTyping(layer);
    env.app->runFrames(20);
    env.pressBack(layer);
    until(layer, 1);
    EXPECT_EQ(layer->getBackgroundNumber(), 2);
    // The wipe took the portraits away.
    EXPECT_EQ(layer->getPortrait(0), nullptr);
}

TEST_F(StoryPlayerTest, EachEndTypeLeadsToItsScreen) {
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(1);
    selection->setSelectCategoryId(1);
    selection->setSelectAreaNo(1);
    selection->setSelectStageNo(1);
    struct Case {
        int endType;
        const char* scene;
    };
    for (const Case& c : {Case{0, "StorySelectionScene"}, Case{1, "LoadingScene"}, Case{2, "TitleScene"},
                          Case{3, "MissionSelectionScene"}, Case{6, "RewardScene"}}) {
        SCOPED_TRACE(c.endType);
        StoryLayer* layer = env.play("1\n", c.endType);
        EXPECT_TRUE(layer->getCover()->isVisible());
        env.app->runFrames(3);
        EXPECT_EQ(env.nextScene(), nullptr);
        env.tapScreen();
        EXPECT_EQ(env.nextName(), c.scene);
        env.app->stepFrame();
        EXPECT_EQ(env.runningName(), c.scene);
    }
    // The tutorial's end type leaves the story to the tutorial.
    StoryLayer* layer = env.play("1\n", 5);
    env.app->stepFrame();
    env.tapScreen();
    env.app->runFrames(3);
    EXPECT_EQ(env.running(), layer->getParent());
    EXPECT_FALSE(layer->getCover()->isVisible());
}

TEST_F(StoryPlayerTest, ATutorialStoryEndedBeforeItsOverlayCameIsEndedByTheNextTap) {
    TutorialLayer::setIsTutorialEnabled(true);
    TutorialDirector::sharedInstance()->setProgress(kTutorialScenesStoryEpilogue, 0);
    struct Reset {
        ~Reset() {
            TutorialLayer::hide();
            TutorialLayer::setIsTutorialEnabled(false);
            TutorialDirector::sharedInstance()->setProgress(0, 0);
        }
    } reset;
    StoryLayer* layer = env.play("1\n", 5);
    env.app->stepFrame();
    env.tapScreen();  // the end, before the overlay asks to be told of it
    EXPECT_EQ(TutorialLayer::sharedInstance(), nullptr);
    env.app->runFor(0.6f);
    TutorialLayer* overlay = TutorialLayer::sharedInstance();
    ASSERT_NE(overlay, nullptr);
    env.app->runFor(0.2f);
    auto* wait = dynamic_cast<TutorialWaitCommand*>(TutorialDirector::sharedInstance()->getCommand());
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->getTriggerEventKey(), "story_end");
    EXPECT_EQ(env.running(), layer->getParent());
    // The next tap tells it: the step is over.
    env.tapScreen();
    env.app->runFor(0.2f);
    EXPECT_EQ(TutorialDirector::sharedInstance()->getCurrentScene(), kTutorialScenesUnitSelection);
}

TEST_F(StoryPlayerTest, TheNextStageAfterAnAreaIsTheNextAreaOrTheSameOneAfterTheLast) {
    QuestStatusManager* selection = QuestStatusManager::sharedInstance();
    selection->setSelectQuestCategoryId(1);
    selection->setSelectCategoryId(1);
    struct Case {
        int area, stage;
        const char* scene;
        int areaShown;
    };
    for (const Case& c : {Case{1, 2, "MissionSelectionScene", 1}, Case{1, 3, "SelectAreaScene", 2},
                          Case{2, 2, "SelectAreaScene", 2}}) {
        SCOPED_TRACE(c.area * 10 + c.stage);
        selection->setSelectAreaNo(c.area);
        selection->setSelectStageNo(c.stage);
        engine::Scene* next = StoryRoad::nextStageScene();
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(testsupport::sceneName(next), c.scene);
        if (auto* map = dynamic_cast<SelectAreaScene*>(next)) EXPECT_EQ(map->getAreaNo(), c.areaShown);
        if (auto* list = dynamic_cast<MissionSelectionScene*>(next)) {
            EXPECT_EQ(list->getLayer()->getAreaNo(), c.area);
            EXPECT_EQ(list->getLayer()->getStageNo(), c.stage + 1);
        }
    }
}

// A story file that cannot be opened (after the quest's entry was paid):
// the story goes on at once to where its end leads.
TEST_F(StoryPlayerTest, AScriptThatCannotBeOpenedEndsAtOnce) {
    StoryScene* scene = StoryScene::create("no-such-story", 1);
    ASSERT_NE(scene, nullptr);
    env.run(scene);
    EXPECT_EQ(scene->getLayer()->getStepCount(), 0u);
    env.app->runFrames(3);
    EXPECT_TRUE(env.nextScene() != nullptr || env.running() != scene);
}

TEST_F(StoryPlayerTest, ThePlayersNameIsShownAsTextNeverRun) {
    Player::sharedInstance()->setName("#83&");
    StoryLayer* layer = env.play("2,1,1001,0,1,0,&です\n1\n");
    env.app->runFrames(20);
    EXPECT_EQ(typedText(layer->getBalloonStack()->getChildByTag(StoryLayer::kBalloonTagBase)), "#83&です\n");
    EXPECT_EQ(layer->getPortrait(0)->getNumberOfRunningActions(), 0u);
}

TEST_F(StoryPlayerTest, PerformanceCodesMoveThePortraits) {
    StoryLayer* layer = env.play("2,1,1001,1011,1,2,#80#90#83い\n1\n");
    env.app->runFrames(2);  // a code a frame
    // Both slide in from off screen; the hop waits for the slides.
    engine::Sprite* left = layer->getPortrait(0);
    engine::Sprite* right = layer->getPortrait(1);
    EXPECT_LT(left->getPositionX(), 0.0f);
    EXPECT_GT(right->getPositionX(), misc::getScreenWD(1.0f));
    EXPECT_EQ(layer->getPerformanceDelay(), 1.0f);
    env.app->runFor(1.1f);
    EXPECT_NEAR(right->getPositionX(), StoryLayer::basePoint(1).x, 1.0f);
    // "#84" stops the hop and puts the portrait back.
    layer->stop_robot(0);
    EXPECT_EQ(left->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(left->getPosition(), StoryLayer::basePoint(0));
}

TEST_F(StoryPlayerTest, ANameThatIsNotAStoryNameReadsNoFile) {
    for (const char* name : {"../Db/gamedata", "/etc/passwd", "1_1_1/../1_1_1", "", "1 1"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(StoryLayer::isStoryName(name));
        StoryScene* scene = StoryScene::create(name, 2);
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->getLayer()->getStepCount(), 0u);
    }
    EXPECT_TRUE(StoryLayer::isStoryName("1_1_1"));
    EXPECT_TRUE(StoryLayer::isStoryName("1124"));
    StoryScene* scene = StoryScene::create("1_1_1", 2);
    EXPECT_GT(scene->getLayer()->getStepCount(), 3u);
}

TEST(StoryNames, AreFormedFromTheQuestKeyAndTwoKeysMayShareOne) {
    EXPECT_EQ(StoryRoad::questStoryName(1, 1, 12), "1_1_12");
    EXPECT_EQ(StoryRoad::stageStoryName(1, 1, 2, 3), "1123");
    EXPECT_EQ(StoryRoad::stageStoryName(1, 1, 2, 4), "1124");
    // Stored content is named this way: areas or stages above 9 collide.
    EXPECT_EQ(StoryRoad::stageStoryName(1, 1, 1, 11), StoryRoad::stageStoryName(1, 1, 11, 1));
}

}  // namespace
