// Layout helpers, sound and music rules, pictures and random numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KitTestSupport.h"
#include "Misc/misc.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/platform/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/sprite/Sprite.h"

using engine::RecordingAudioBackend;
using Kind = engine::RecordingAudioBackend::Kind;
using kittest::KitEnvironment;

namespace {

// Exercises the misc helpers for layout, sound, random numbers, thumbnails and effects, much of
// whose state is global. The environment calls misc::resetState() when it is built and when it is
// destroyed, so a test starts without sizes or a device type and sets the screen itself if it
// needs one. Sound is judged by the calls the recording back end noted, pictures by the key of the
// loaded texture, and effects by stepping a headless app and reading the nodes. The order of calls
// inside a test matters, since later answers depend on what earlier calls stored.
class MiscTest : public ::testing::Test {
protected:
    KitEnvironment env;
};

// ---- geometry ----

TEST_F(MiscTest, AndroidGeometryPlacesTheDesignAreaInTheMiddleOfTheDisplay) {
    KitEnvironment::useAndroidScreen();
    struct Case {
        // Printed when an entry fails, because all entries share the one check in the loop.
        const char* what;
        float got;
        float expected;
    };
    // The values are computed while the table is built, so the screen must be set before it. The
    // margins are (1280 - 960) / 2 = 160 and (720 - 640) / 2 = 40, which gives getScreenX(960) =
    // 160 + 960 = 1120. With a fraction, getScreenWD answers a position that includes the margin,
    // so 1.0 gives 1120; without an argument it answers the plain width, 960.
    const Case cases[] = {
        {"getScreenX(0)", misc::getScreenX(0), 160},
        {"getScreenX(960)", misc::getScreenX(960), 1120},
        {"getScreenX(480)", misc::getScreenX(480), 640},
        {"getScreenY(0)", misc::getScreenY(0), 40},
        {"getScreenY(640)", misc::getScreenY(640), 680},
        {"getScreenWD(0.5)", misc::getScreenWD(0.5f), 640},
        {"getScreenHT(0.5)", misc::getScreenHT(0.5f), 360},
        {"getScreenWD(1)", misc::getScreenWD(1.0f), 1120},
        {"getScreenRate(2)", misc::getScreenRate(2), 2},
        {"getScreenXIgnoredBorder(100)", misc::getScreenXIgnoredBorder(100), 100},
        {"getScreenYIgnoredBorder(64)", misc::getScreenYIgnoredBorder(64), 64},
        {"getScreenWD()", misc::getScreenWD(), 960},
        {"getScreenHT()", misc::getScreenHT(), 640},
        {"getDisplayWD()", misc::getDisplayWD(), 1280},
        {"getDisplayHT()", misc::getDisplayHT(), 720},
        {"getSceneFadeTime()", misc::getSceneFadeTime(), 1},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;

    EXPECT_EQ(misc::getScreenCenter(), engine::Vec2(640, 360));
    EXPECT_EQ(misc::getScreenXY(0, 640), engine::Vec2(160, 680));
    EXPECT_EQ(misc::getScreenXyIgnoredBorder(100, 50), engine::Vec2(100, 50));
    EXPECT_EQ(misc::getScreenXYRate(3), engine::Vec2(3, 3));
    EXPECT_EQ(misc::getDeviceType(), 3);
}

TEST_F(MiscTest, ScreenRateFollowsTheScreenWidthAndTheCentreIsTheIntegerHalf) {
    // Odd sizes show the cut: 1025 / 2 becomes 512 and 769 / 2 becomes 384. The fraction 0.5 lands
    // exactly on that centre, whatever the screen size.
    misc::setDisplaySize(1025, 769);
    misc::setScreenSize(1920, 1280);
    EXPECT_FLOAT_EQ(misc::getScreenWD(0.5f), 512);
    EXPECT_FLOAT_EQ(misc::getScreenHT(0.5f), 384);
    // 1920 / 960 gives a rate of 2, so 10 becomes 20. The height has no part in it.
    EXPECT_FLOAT_EQ(misc::getScreenRate(10), 20);
    EXPECT_FLOAT_EQ(misc::getScreenXIgnoredBorder(100), 200);
}

TEST_F(MiscTest, BeforeStartUpEverythingIsZeroAndTheRateIsOne) {
    EXPECT_FLOAT_EQ(misc::getScreenX(960), 0);
    // The rate falls back to 1 while no width is set, so sizes scaled this early keep their value
    // instead of shrinking to 0.
    EXPECT_FLOAT_EQ(misc::getScreenRate(7), 7);
    EXPECT_EQ(misc::getDeviceType(), -1);
    EXPECT_FALSE(misc::getIsNotRetinaIpad());
}

TEST_F(MiscTest, DeviceTypeOutsideTheKnownOnesIsStoredAsMinusOne) {
    const struct {
        int given;
        int stored;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, -1}, {4, -1}, {-5, -1}};
    for (const auto& c : cases) {
        misc::setDeviceType(c.given);
        EXPECT_EQ(misc::getDeviceType(), c.stored) << c.given;
    }
}

// ---- sound ----

TEST_F(MiscTest, InitSePreloadsTheCommonEffectsInOrderThenSetsTheVolume) {
    misc::initSe();
    auto preloads = env.audioCalls(Kind::PreloadEffect);
    const int expected[] = {1,    2,    3,    4,    1001, 1002, 2036, 2037, 2053, 3083,
                            3087, 5001, 5002, 6187, 9020, 9026, 9034, 9998, 9999};
    // Has to be fatal, because the loop runs over the recorded calls and uses the same index on
    // the expected numbers.
    ASSERT_EQ(preloads.size(), std::size(expected));
    for (std::size_t i = 0; i < preloads.size(); ++i) {
        char path[32];
        // Numbers are padded to four digits: 1 becomes dlc/se/0001.mp3, while 1001 stays as it is.
        std::snprintf(path, sizeof path, "dlc/se/%04d.mp3", expected[i]);
        EXPECT_EQ(preloads[i].path, path);
    }
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.9f);
}

TEST_F(MiscTest, PlaySeFormatsEffectAndVoicePathsAndAnswersTheStreamId) {
    int tap = misc::playSe(9006);
    int loop = misc::playSe(9020, true);
    // The third argument picks the voice folder, where numbers have three digits: 7 becomes 007.
    int voice = misc::playSe(7, false, true);
    auto plays = env.audioCalls(Kind::PlayEffect);
    ASSERT_EQ(plays.size(), 3u);
    EXPECT_EQ(plays[0].path, "dlc/se/9006.mp3");
    EXPECT_FALSE(plays[0].loop);
    EXPECT_EQ(plays[1].path, "dlc/se/9020.mp3");
    EXPECT_TRUE(plays[1].loop);
    EXPECT_EQ(plays[2].path, "dlc/se/voice/007.mp3");
    // playSe answers a signed number so that -1 can mean that nothing was played; the back end's
    // ids are unsigned, hence the cast.
    EXPECT_EQ(static_cast<unsigned>(tap), plays[0].id);
    EXPECT_EQ(static_cast<unsigned>(loop), plays[1].id);
    EXPECT_EQ(static_cast<unsigned>(voice), plays[2].id);

    misc::stopSe(loop);
    auto stops = env.audioCalls(Kind::StopEffect);
    ASSERT_EQ(stops.size(), 1u);
    // stopSe takes the stream id that playSe answered, not the effect number 9020.
    EXPECT_EQ(stops[0].id, plays[1].id);
}

TEST_F(MiscTest, AShortEffectNeverStopsAnotherStream) {
    // Effects whose number happens to equal the id of a looping stream must
    // leave that stream playing.
    int loop = misc::playSe(9034, true);
    // An id of -1 would mean that no loop is playing, and the calls below would then prove
    // nothing.
    ASSERT_GT(loop, 0);
    misc::playSe(loop);
    misc::playSe(loop, false, true);
    EXPECT_TRUE(env.audioCalls(Kind::StopEffect).empty());
}

TEST_F(MiscTest, DisabledEffectsPlayNothingAndAnswerMinusOne) {
    misc::setSeEnabled(false);
    EXPECT_FALSE(misc::getSeEnabled());
    EXPECT_EQ(misc::playSe(9006), -1);
    EXPECT_EQ(misc::playSe(9020, true), -1);
    EXPECT_TRUE(env.audioCalls(Kind::PlayEffect).empty());
    misc::setSeEnabled(true);
    EXPECT_GT(misc::playSe(9006), 0);
}

TEST_F(MiscTest, PlayBgmStartsANumberOnceAndRemembersItsPath) {
    misc::playBgm(12, true);
    // Number 12 is already current, so this second call must not reach the back end.
    misc::playBgm(12, true);
    auto plays = env.audioCalls(Kind::PlayMusic);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, "dlc/bgm/0012.mp3");
    EXPECT_TRUE(plays[0].loop);
    EXPECT_EQ(misc::getBgm(), 12);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("bgm"), "dlc/bgm/0012.mp3");

    // A new number stops the old music (keeping its data) before it starts.
    env.audio->clearCalls();
    misc::playBgm(13, false);
    // Reads the calls of all kinds in one list, since lists split by kind can't show that the stop
    // came before the start.
    const auto& calls = env.audio->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Kind::StopMusic);
    EXPECT_FALSE(calls[0].releaseData);
    EXPECT_EQ(calls[1].kind, Kind::PlayMusic);
    EXPECT_EQ(calls[1].path, "dlc/bgm/0013.mp3");
    EXPECT_FALSE(calls[1].loop);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("bgm"), "dlc/bgm/0013.mp3");
}

TEST_F(MiscTest, StopBgmReleasesTheMusicButKeepsTheCurrentNumber) {
    misc::playBgm(12, true);
    env.audio->clearCalls();
    misc::stopBgm();
    auto stops = env.audioCalls(Kind::StopMusic);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_TRUE(stops[0].releaseData);
    EXPECT_EQ(misc::getBgm(), 12);

    // The number outlives the stop, so asking for 12 again starts nothing, and only a different
    // number gets through. Code that stops the music can't bring the same piece back with this
    // call alone.
    misc::playBgm(12, true);
    EXPECT_TRUE(env.audioCalls(Kind::PlayMusic).empty());
    misc::playBgm(13, true);
    auto plays = env.audioCalls(Kind::PlayMusic);
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].path, "dlc/bgm/0013.mp3");
}

TEST_F(MiscTest, DisabledMusicKeepsTheNumberAndResumesNothing) {
    misc::playBgm(12, true);
    misc::setBgmEnabled(false);
    EXPECT_FALSE(misc::getBgmEnabled());
    misc::playBgm(14, true);
    // A request made while music is off is dropped, not kept for later: the number stays 12, and
    // the one recorded start is the earlier one.
    EXPECT_EQ(misc::getBgm(), 12);
    EXPECT_EQ(env.audioCalls(Kind::PlayMusic).size(), 1u);

    // Pausing still reaches the back end while music is off; only resuming is held back, until
    // music is enabled again.
    misc::pauseBgm(true);
    EXPECT_EQ(env.audioCalls(Kind::PauseMusic).size(), 1u);
    misc::pauseBgm(false);
    EXPECT_TRUE(env.audioCalls(Kind::ResumeMusic).empty());

    misc::setBgmEnabled(true);
    misc::pauseBgm(false);
    EXPECT_EQ(env.audioCalls(Kind::ResumeMusic).size(), 1u);
}

// ---- random numbers ----

TEST_F(MiscTest, RandomNumbersComeFromTheSharedGenerator) {
    engine::Random::shared().seed(42);
    std::vector<long> raw;
    for (int i = 0; i < 20; ++i) raw.push_back(engine::Random::shared().next());

    // Seeding again with the same value replays the numbers just recorded, which are then compared
    // with what the helpers make of them.
    engine::Random::shared().seed(42);
    // Each helper call draws exactly one number, so call i matches raw[i]. An extra draw inside a
    // helper would shift everything after it.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(misc::randInt(7), static_cast<int>(raw[i] % 7));
    for (int i = 10; i < 20; ++i) {
        float r = misc::randReal();
        EXPECT_FLOAT_EQ(r, static_cast<float>(raw[i]) / 2147483647.0f);
        EXPECT_GE(r, 0.0f);
        // The upper end is included, so a caller who scales the result to an index has to allow
        // for 1.0.
        EXPECT_LE(r, 1.0f);
    }
}

TEST_F(MiscTest, RandIntOfNothingAnswersZero) {
    // A limit of zero or less answers 0 and never reaches the modulo, which is undefined for 0.
    EXPECT_EQ(misc::randInt(0), 0);
    EXPECT_EQ(misc::randInt(-3), 0);
    EXPECT_EQ(misc::randInt(1), 0);
}

// ---- pictures ----

std::string textureKey(engine::Sprite* sprite) {
    return sprite && sprite->getTexture() ? sprite->getTexture()->getKey() : std::string();
}

TEST_F(MiscTest, ThingThumbnailFileTable) {
    // The type picks the folder and the number format. Card, Chara, FrameCard, Passiveskill and
    // Rune pad to five digits, so 12 becomes 00012 and 123456 stays whole; Item and Status don't
    // pad. Currency ignores the pattern and maps single ids to fixed icons, with the not-found
    // picture for 4 and 9.
    const struct {
        int id;
        const char* type;
        const char* file;
    } cases[] = {
        {12, "Card", "dlc/thumbnail/Card/00012.png"},
        {7, "Chara", "dlc/thumbnail/Chara/00007.png"},
        {123456, "FrameCard", "dlc/thumbnail/FrameCard/123456.png"},
        {1002001, "Item", "dlc/thumbnail/item/1002001.png"},
        {31, "Passiveskill", "dlc/weapon/small/00031.png"},
        {5, "Rune", "dlc/forcechip/small/00005.png"},
        {1, "Currency", "bic/misc/icon/coin.png"},
        {2, "Currency", "bic/misc/icon/gold.png"},
        {3, "Currency", "bic/misc/icon/medal.png"},
        {4, "Currency", "dlc/thumbnail/not_found.png"},
        {5, "Currency", "bic/misc/icon/stone.png"},
        {9, "Currency", "dlc/thumbnail/not_found.png"},
        {3, "Status", "dlc/thumbnail/Status/3.png"},
    };
    // Only the path is worked out here; none of these files exists in the test's package.
    for (const auto& c : cases) EXPECT_EQ(misc::thingThumbnailPath(c.id, c.type), c.file) << c.type << " " << c.id;
}

TEST_F(MiscTest, ThingThumbnailLoadsItsFileOrTheNotFoundPicture) {
    ASSERT_TRUE(env.addPicture("dlc/thumbnail/Card/00012.png", 8, 8));
    ASSERT_TRUE(env.addPicture("bic/misc/icon/medal.png", 6, 6));
    ASSERT_TRUE(env.addPicture("dlc/thumbnail/not_found.png", 2, 2));

    engine::Sprite* card = misc::createThingThumbnail(12, "Card");
    EXPECT_EQ(textureKey(card), env.packageRoot + "dlc/thumbnail/Card/00012.png");
    EXPECT_EQ(card->getContentSize(), engine::Size(8, 8));

    // Three ways to a picture follow. Currency 3 has its own file, Currency 4 has no icon and maps
    // straight to the not-found picture, and Currency 1 has an icon path whose file was not
    // written, so loading falls back.
    EXPECT_EQ(textureKey(misc::createThingThumbnail(3, "Currency")), env.packageRoot + "bic/misc/icon/medal.png");
    EXPECT_EQ(textureKey(misc::createThingThumbnail(4, "Currency")),
              env.packageRoot + "dlc/thumbnail/not_found.png");
    // A file that is missing falls back.
    EXPECT_EQ(textureKey(misc::createThingThumbnail(13, "Card")), env.packageRoot + "dlc/thumbnail/not_found.png");
    EXPECT_EQ(textureKey(misc::createThingThumbnail(1, "Currency")),
              env.packageRoot + "dlc/thumbnail/not_found.png");
}

TEST_F(MiscTest, ADamagedPictureAlsoFallsBack) {
    // The file exists but can't be decoded, so a fallback that only asked whether the file is
    // there would fail this test.
    ASSERT_TRUE(kittest::writeText(env.packageRoot + "dlc/thumbnail/item/77.png", "not a picture"));
    ASSERT_TRUE(env.addPicture("dlc/thumbnail/not_found.png", 2, 2));
    EXPECT_EQ(textureKey(misc::createThingThumbnail(77, "Item")), env.packageRoot + "dlc/thumbnail/not_found.png");
}

TEST_F(MiscTest, WithoutAnyPictureTheAnswerIsStillASprite) {
    // Neither the card nor the not-found picture exists, so the fallback finds nothing either. The
    // answer is then a sprite without a texture, not null.
    engine::Sprite* sprite = misc::createThingThumbnail(12, "Card");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), nullptr);
    ASSERT_NE(misc::createUnitSprite(1), nullptr);
}

TEST_F(MiscTest, UnitSpriteFallsBackToTheUnitNotFoundPicture) {
    ASSERT_TRUE(env.addPicture("dlc/chara/picture/00042.png", 8, 4));
    ASSERT_TRUE(env.addPicture("dlc/unit/large/unit_image_not_found.png", 3, 3));
    EXPECT_EQ(textureKey(misc::createUnitSprite(42)), env.packageRoot + "dlc/chara/picture/00042.png");
    // Units have a not-found picture of their own, separate from that of the thumbnails.
    EXPECT_EQ(textureKey(misc::createUnitSprite(43)), env.packageRoot + "dlc/unit/large/unit_image_not_found.png");
}

TEST_F(MiscTest, SearchPathsDecideWhichPictureIsShown) {
    ASSERT_TRUE(env.addPicture("android/dlc/thumbnail/item/5.png", 4, 4));
    ASSERT_TRUE(env.addPicture("common/dlc/thumbnail/item/5.png", 2, 2));
    // Both folders hold the file, and the first in the list wins. A search path works with or
    // without its closing slash.
    engine::FileUtils::getInstance()->setSearchPaths({"android", "common/"});
    EXPECT_EQ(textureKey(misc::createThingThumbnail(5, "Item")), env.packageRoot + "android/dlc/thumbnail/item/5.png");
}

// ---- effects ----

class Receiver : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Receiver)
    void flashed() {
        ++calls;
        // Notes whether the flash layer is still attached at the moment of the call.
        childrenWhenCalled = getChildrenCount();
    }
    int calls = 0;
    unsigned childrenWhenCalled = 0;
};

TEST_F(MiscTest, FlashFadesAWhiteLayerOutThenCallsBackAndRemovesIt) {
    KitEnvironment::useAndroidScreen();
    engine::HeadlessApp app;
    engine::Scene* scene = engine::Scene::create();
    Receiver* node = Receiver::create();
    scene->addChild(node);
    app.director()->runWithScene(scene);
    app.stepFrame();

    // The layer is added during the call itself, fully transparent, before any frame has passed.
    misc::Flash(node, engine::callfunc_selector(&Receiver::flashed));
    ASSERT_EQ(node->getChildrenCount(), 1u);
    auto* layer = dynamic_cast<engine::LayerColor*>(node->getChildren()[0]);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getContentSize(), engine::Size(1280, 720));
    EXPECT_EQ(layer->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(layer->getOpacity(), 0);

    app.runFor(0.5f);
    // The opacity rises from 0 and should be near 127, half of 255; the wide bounds leave room for
    // the frame steps.
    EXPECT_GT(layer->getOpacity(), 100);
    EXPECT_LT(layer->getOpacity(), 155);
    EXPECT_EQ(node->calls, 0);

    app.runFor(0.6f);
    EXPECT_EQ(node->calls, 1);
    // The callback sees the layer as a child, and the count is 0 only afterwards, so the removal
    // comes last. The layer pointer must not be used from here on.
    EXPECT_EQ(node->childrenWhenCalled, 1u);
    EXPECT_EQ(node->getChildrenCount(), 0u);
    app.runFrames(3);
    EXPECT_EQ(node->calls, 1);
}

TEST_F(MiscTest, CustomFadeInStopsAt180) {
    engine::HeadlessApp app;
    engine::Scene* scene = engine::Scene::create();
    engine::Node* node = engine::Node::create();
    node->setOpacity(0);
    scene->addChild(node);
    app.director()->runWithScene(scene);
    app.stepFrame();

    node->runAction(CustomFadeIn::create(1.0f));
    app.runFor(0.5f);
    // Half of the time gives half of 180; the tolerance of 3 covers the frame steps.
    EXPECT_NEAR(node->getOpacity(), 90, 3);
    app.runFor(1.0f);
    // By now 1.5 s have passed, and the opacity rests at 180 instead of going on to 255.
    EXPECT_EQ(node->getOpacity(), 180);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);

    // The result needs no cast, so copy() keeps the concrete type, and the duration comes with it.
    CustomFadeIn* copy = CustomFadeIn::create(2.0f)->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
}

}  // namespace
