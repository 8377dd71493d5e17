// Launch, background and foreground of the application object on the
// headless back end and the fake host.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Data/ItemTemplateManager.h"
#include "Data/QuestManager.h"
#include "Data/SQLiteManager.h"
#include "KitTestSupport.h"
#include "Misc/misc.h"
#include "Platform/GameApplication.h"
#include "Platform/GameHostEvents.h"
#include "Platform/Utilities.h"
#include "Title/TitleScene.h"
#include "engine/backend/headless/HeadlessApp.h"
#include "engine/base/Log.h"
#include "engine/host/Digest.h"
#include "engine/scene/Application.h"
#include "engine/scene/Director.h"
#include "engine/scene/GLView.h"
#include "engine/scene/Scene.h"

using Kind = engine::RecordingAudioBackend::Kind;
using kittest::KitEnvironment;

namespace {

// Counts the sign-in hook.
class CountingApplication : public GameApplication {
public:
    // Goes on counting over repeated launches, because the fixture keeps one game object for the
    // whole test.
    int signIns = 0;

protected:
    void loginGameCenter() override {
        // Counted on entry and then passed on to the base class, so a launch under test still does
        // the normal sign-in work.
        ++signIns;
        GameApplication::loginGameCenter();
    }
};

// Builds a point in time from calendar fields read as UTC, so the result does not depend on the
// time zone of the machine. std::tm counts years from 1900 and months from 0: March 2024 is stored
// as 124 and 2.
std::time_t utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

// A sound database without any of the master tables.
bool writeEmptyDatabase(const std::string& path) {
    // sqlite3_open creates a missing file but no missing folders, so the folders have to come
    // first.
    kittest::makeParents(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        // A failed open usually still hands back a handle that has to be closed, and closing a
        // null handle does nothing.
        sqlite3_close(db);
        return false;
    }
    // SQLite writes the file only with the first change, so one table is created to get a real
    // database on disk. The result is kept in a variable so that the handle is closed on failure
    // too.
    bool ok = sqlite3_exec(db, "create table unrelated(x integer)", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Member order matters here. The environment is built first and destroyed last, and the
// application wrapper is destroyed before the game object whose address it was given in launch().
class StartupTest : public ::testing::Test {
protected:
    // The download root the fake host hands out.
    std::string root() const { return env.host.storagePath; }

    // Points the master database at this test's download root (the service
    // is a process-wide singleton).
    void useDownloadRoot() { SQLiteManager::sharedInstance()->setDatabasePath(root() + "Db/gamedata.db"); }

    // May be called more than once in a test. The new wrapper is constructed before the old one is
    // destroyed, while the game object, the environment and the process-wide singletons stay. A
    // second call therefore acts as a restart that finds the values stored by the first.
    bool launch() {
        app = std::make_unique<engine::HeadlessApp>();
        return app->start(&game);
    }

    KitEnvironment env;
    CountingApplication game;
    std::unique_ptr<engine::HeadlessApp> app;
};

TEST_F(StartupTest, LaunchAppliesTheAndroidProfileAndTheFourSearchPaths) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    engine::Director* director = app->director();
    engine::GLView* view = director->getOpenGLView();
    EXPECT_EQ(view->getFrameSize(), engine::Size(1280, 720));
    EXPECT_EQ(view->getDesignResolutionSize(), engine::Size(1280, 720));
    EXPECT_EQ(view->getResolutionPolicy(), engine::ResolutionPolicy::NO_BORDER);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60.0);

    EXPECT_FLOAT_EQ(misc::getDisplayWD(), 1280);
    EXPECT_FLOAT_EQ(misc::getDisplayHT(), 720);
    EXPECT_FLOAT_EQ(misc::getScreenWD(), 960);
    EXPECT_FLOAT_EQ(misc::getScreenHT(), 640);
    EXPECT_EQ(misc::getDeviceType(), 3);
    EXPECT_FALSE(misc::getIsNotRetinaIpad());
    // The 960 x 640 screen area is centred in the 1280 x 720 display: (1280 - 960) / 2 = 160 and
    // (720 - 640) / 2 = 40.
    EXPECT_FLOAT_EQ(misc::getScreenX(0), 160);
    EXPECT_FLOAT_EQ(misc::getScreenY(0), 40);

    // The order is the lookup priority. The platform folder comes before the common one, and
    // within each the download root comes before the package. The root must end in a slash, since
    // the folder name is appended directly.
    std::vector<std::string> expected = {root() + "android/", "android/", root() + "common/", "common/"};
    EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), expected);
}

TEST_F(StartupTest, OtherPlatformClassesGetTheirRowOfTheProfileTable) {
    useDownloadRoot();
    // One line of expectations. A negative device type marks a platform without a profile, for
    // which the display and screen sizes stay 0.
    struct Row {
        engine::Platform platform;
        float frameHeight;
        engine::Size design;
        engine::Size screen;
        int deviceType;
        bool notRetina;
        std::vector<std::string> searchPaths;
    };
    // The application instance outlives this test, so the platform has to be put back. A
    // destructor does it because a failed ASSERT leaves the test body early.
    struct PlatformGuard {
        ~PlatformGuard() { engine::Application::getInstance()->setTargetPlatform(engine::Platform::Android); }
    } guard;
    const std::string r = root();
    // The two iPad rows differ only in frame height: 1536 selects the 2048 x 1536 design and the
    // ipad folder, 768 the 1024 x 768 design and the iphone folder.
    const Row rows[] = {
        {engine::Platform::IPad, 1536, {2048, 1536}, {2048, 1366}, 2, false, {r + "ipad/", "ipad/", r + "common/", "common/"}},
        {engine::Platform::IPad, 768, {1024, 768}, {1024, 682}, 1, true, {r + "iphone/", "iphone/", r + "common/", "common/"}},
        {engine::Platform::IPhone, 640, {1136, 640}, {960, 640}, 0, false, {r + "iphone/", "iphone/", r + "common/", "common/"}},
        {engine::Platform::Linux, 720, {1136, 640}, {0, 0}, -1, false, {r + "common/", "common/"}},
    };
    for (const Row& row : rows) {
        // The misc values are shared by all rows. Without the reset, the Linux row, which expects
        // 0 and -1, could still see what the iPhone row before it had set.
        misc::resetState();
        engine::Application::getInstance()->setTargetPlatform(row.platform);
        // launch() cannot be used here: the frame size has to be set between creating the wrapper
        // and starting it, because the profile is chosen during the start.
        app = std::make_unique<engine::HeadlessApp>();
        // Gives a 4:3 frame, such as 1536 * 4 / 3 = 2048. The iPhone row gets a width of about 853
        // and still expects a design width of 1136, so that width does not come from the frame.
        app->director()->getOpenGLView()->setFrameSize(row.frameHeight * 4 / 3, row.frameHeight);
        ASSERT_TRUE(app->start(&game));
        EXPECT_EQ(app->director()->getOpenGLView()->getDesignResolutionSize(), row.design) << row.frameHeight;
        // Without a profile the display width stays 0 even though the view has a design size of
        // 1136 x 640.
        EXPECT_FLOAT_EQ(misc::getDisplayWD(), row.deviceType < 0 ? 0 : row.design.width) << row.frameHeight;
        EXPECT_FLOAT_EQ(misc::getScreenWD(), row.screen.width) << row.frameHeight;
        EXPECT_FLOAT_EQ(misc::getScreenHT(), row.screen.height) << row.frameHeight;
        EXPECT_EQ(misc::getDeviceType(), row.deviceType) << row.frameHeight;
        EXPECT_EQ(misc::getIsNotRetinaIpad(), row.notRetina) << row.frameHeight;
        EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), row.searchPaths) << row.frameHeight;
    }
}

TEST_F(StartupTest, DownloadedContentShadowsPackagedContent) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    auto* files = engine::FileUtils::getInstance();
    ASSERT_TRUE(kittest::writeText(env.packageRoot + "common/a.txt", "packaged common"));
    ASSERT_TRUE(kittest::writeText(env.packageRoot + "android/a.txt", "packaged android"));
    ASSERT_TRUE(kittest::writeText(root() + "common/a.txt", "downloaded common"));
    // The files were written after the launch, so lookups remembered from before must be dropped
    // for them to be found.
    files->purgeCachedEntries();
    // The platform folder outranks the download root: the packaged android file wins over the
    // downloaded common one.
    EXPECT_EQ(files->getStringFromFile("a.txt"), "packaged android");
    ASSERT_TRUE(kittest::writeText(root() + "android/a.txt", "downloaded android"));
    // The read above resolved the name to the packaged file. Dropping the cached entry makes the
    // next read search the paths again and reach the downloaded android file first.
    files->purgeCachedEntries();
    EXPECT_EQ(files->getStringFromFile("a.txt"), "downloaded android");
}

TEST_F(StartupTest, SessionIdIsTheDigestOfVendorIdAndSpacePaddedLaunchTime) {
    useDownloadRoot();
    env.host.vendorIdValue = "vendor-123";
    env.clock.set(utc(2024, 3, 5, 7, 8, 9));
    // The counter belongs to the shared defaults object and need not start at 0, so only its
    // growth is checked.
    unsigned flushesBefore = engine::UserDefault::getInstance()->getFlushCount();
    ASSERT_TRUE(launch());

    // The vendor id runs straight into the year with no separator. Month, day, hour, minute and
    // second are padded to two places with a space, so March is " 3" and not "03".
    const std::string source = "vendor-1232024/ 3/ 5  7: 8: 9";
    auto digests = env.host.callsNamed("sha1OfText");
    ASSERT_FALSE(digests.empty());
    EXPECT_EQ(digests[0].args.at(0), source);
    std::string stored = engine::UserDefault::getInstance()->getStringForKey("sessionID");
    // The expected digest is computed from the source text here, not taken from the recorded call.
    // A SHA-1 digest has 20 bytes, which gives 40 hexadecimal digits.
    EXPECT_EQ(stored, engine::host::sha1Hex(source));
    EXPECT_EQ(stored.size(), 40u);
    EXPECT_GT(engine::UserDefault::getInstance()->getFlushCount(), flushesBefore);
    // Flushed: the file on disk holds it.
    EXPECT_NE(engine::FileUtils::getInstance()->getStringFromFile(env.dataDir + "UserDefault.json").find(stored),
              std::string::npos);
}

TEST_F(StartupTest, LaunchesInTheSameSecondShareTheSessionIdOthersDoNot) {
    useDownloadRoot();
    env.clock.set(utc(2025, 12, 24, 23, 59, 58));
    ASSERT_TRUE(launch());
    std::string first = engine::UserDefault::getInstance()->getStringForKey("sessionID");
    ASSERT_TRUE(launch());
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("sessionID"), first);
    // One second is the smallest step the source text can show. The vendor id is unchanged, so the
    // new session id comes from the time alone.
    env.clock.set(utc(2025, 12, 24, 23, 59, 59));
    ASSERT_TRUE(launch());
    EXPECT_NE(engine::UserDefault::getInstance()->getStringForKey("sessionID"), first);
}

TEST_F(StartupTest, WithoutDigestTheSessionIdIsStoredEmpty) {
    useDownloadRoot();
    env.host.scriptSha1 = true;
    env.host.sha1Value = "";
    // The old value shows that the launch overwrites the entry instead of skipping the write. The
    // fallback "missing" in the last check tells a stored value from an absent key.
    engine::UserDefault::getInstance()->setStringForKey("sessionID", "old");
    ASSERT_TRUE(launch());
    EXPECT_TRUE(engine::UserDefault::getInstance()->hasKey("sessionID"));
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("sessionID", "missing"), "");
}

TEST_F(StartupTest, VolumesDefaultTo08AfterTheEffectsArePreloaded) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    auto* audio = engine::AudioEngine::getInstance();
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.8f);
    // Each preloaded effect must reach the audio back end as one call, so this count has to follow
    // the constant.
    EXPECT_EQ(env.audioCalls(Kind::PreloadEffect).size(), static_cast<std::size_t>(misc::kPreloadedSeCount));
}

TEST_F(StartupTest, StoredVolumesAreApplied) {
    useDownloadRoot();
    // Stored before the launch, which reads them. The two values differ so that swapping music and
    // effects would be noticed.
    engine::UserDefault::getInstance()->setFloatForKey("bgmVolume", 0.25f);
    engine::UserDefault::getInstance()->setFloatForKey("seVolume", 0.5f);
    ASSERT_TRUE(launch());
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.25f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.5f);
}

TEST_F(StartupTest, MasterDataManagersLoadInTheFixedOrder) {
    // Without the master tables every manager's first query fails and names
    // its table, which shows the order of the loads.
    ASSERT_TRUE(writeEmptyDatabase(env.packageRoot + "Db/gamedata.db"));
    useDownloadRoot();
    // Has to exist before the launch, because the failed queries are logged while the managers
    // load.
    engine::Log::Capture capture;
    ASSERT_TRUE(launch());

    const char* tables[] = {"cardskilllevels", "cards_cardskills", "cardskills",    "cardrarities",
                            "cards",           "cardtransformations", "cardlevels", "cardevolutionthings",
                            "runes",           "passiveskills",   "items",          "quests"};
    std::size_t previous = 0;
    bool first = true;
    for (const char* table : tables) {
        std::string needle = std::string("no such table: ") + table;
        auto it = std::find_if(capture.lines().begin(), capture.lines().end(), [&](const std::string& line) {
            // Compares the end of the line, because table names can begin alike: a plain search
            // for "no such table: cards" would already match the line for cards_cardskills. The
            // size check comes first, since the unsigned subtraction would wrap on a line shorter
            // than the needle.
            return line.size() >= needle.size() && line.compare(line.size() - needle.size(), needle.size(), needle) == 0;
        });
        ASSERT_NE(it, capture.lines().end()) << table;
        std::size_t index = static_cast<std::size_t>(it - capture.lines().begin());
        // The first table has no predecessor, and its line may well have index 0, so it is left
        // out of the strict comparison.
        if (!first) {
            EXPECT_GT(index, previous) << table;
        }
        previous = index;
        first = false;
    }
    // Start-up goes on: the title scene runs.
    app->stepFrame();
    EXPECT_NE(dynamic_cast<TitleScene*>(app->runningScene()), nullptr);
}

TEST_F(StartupTest, MasterDataIsLoadedFromTheFixtureDatabase) {
#ifdef ROBOLANE_FIXTURE_CONTENT_DIR
    // Replaces the package root of the environment and has to come before the launch, which loads
    // the master data from there.
    engine::FileUtils::getInstance()->setPackageRoot(ROBOLANE_FIXTURE_CONTENT_DIR);
    useDownloadRoot();
    ASSERT_TRUE(launch());
    ASSERT_NE(QuestManager::sharedInstance()->getQuestList(), nullptr);
    EXPECT_GT(QuestManager::sharedInstance()->getQuestList()->count(), 0u);
    ASSERT_NE(ItemTemplateManager::sharedInstance()->getItemTemplateDict(), nullptr);
    EXPECT_GT(ItemTemplateManager::sharedInstance()->getItemTemplateDict()->count(), 0u);
#else
    // Reports the test as skipped, not as passed, in a build without the fixture folder.
    GTEST_SKIP() << "no fixture content";
#endif
}

TEST_F(StartupTest, TheDbFolderIsCreatedUnderTheDownloadRootWhenMissing) {
    useDownloadRoot();  // no packaged database: nothing is installed
    // Checked after the database path is set, so the folder found later is the work of the launch
    // and not of setting the path.
    ASSERT_FALSE(kittest::isDirectory(root() + "Db"));
    ASSERT_TRUE(launch());
    EXPECT_TRUE(kittest::isDirectory(root() + "Db"));
    // A second launch finds it.
    ASSERT_TRUE(launch());
    EXPECT_TRUE(kittest::isDirectory(root() + "Db"));
}

TEST_F(StartupTest, SignInHookOnlyWhileNoPlayerIdIsStored) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    EXPECT_EQ(game.signIns, 1);
    // Stored between the two launches. The count staying at 1 shows that the second launch saw the
    // id and left the hook alone.
    engine::UserDefault::getInstance()->setStringForKey("gameCenterId", "g-player-7");
    ASSERT_TRUE(launch());
    EXPECT_EQ(game.signIns, 1);
}

TEST_F(StartupTest, ThePlatformReportsReachTheGame) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    // The cast gives null both when no receiver is registered and when it is of another type, so
    // one check covers both cases.
    EXPECT_NE(dynamic_cast<GameHostEvents*>(engine::host::Host::events()), nullptr);
    EXPECT_TRUE(engine::host::Host::isMainThread());
}

TEST_F(StartupTest, TheTitleSceneRunsWithItsLayer) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    app->stepFrame();
    auto* title = dynamic_cast<TitleScene*>(app->runningScene());
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isRunning());
    EXPECT_NE(dynamic_cast<TitleLayer*>(title->getChildByTag(TitleScene::kTitleLayerTag)), nullptr);
    EXPECT_NE(app->describe().find("TitleScene"), std::string::npos);
}

TEST_F(StartupTest, BackgroundStopsTheAnimationAndShutsTheAudioDown) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    app->runFrames(2);
    // Music is started so that there is something to shut down.
    misc::playBgm(9002, true);
    unsigned frames = app->director()->getTotalFrames();

    // Drops the calls made by the launch and the music, so the count of Close calls below belongs
    // to the background step alone.
    env.audio->clearCalls();
    app->enterBackground();
    EXPECT_FALSE(app->director()->isAnimating());
    EXPECT_EQ(env.audioCalls(Kind::Close).size(), 1u);
    EXPECT_FALSE(engine::AudioEngine::getInstance()->isOpen());
    // Frames driven while the animation is stopped must not reach the director's counter.
    app->runFrames(3);
    EXPECT_EQ(app->director()->getTotalFrames(), frames);
}

TEST_F(StartupTest, ForegroundRestartsTheAnimationReplaysTheMusicAndReappliesVolumes) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    app->runFrames(2);
    misc::playBgm(9002, true);
    app->enterBackground();
    // Changed while in the background, and different from the 0.8 applied at launch: the checks
    // below pass only if the return to the foreground reads the stored values again.
    engine::UserDefault::getInstance()->setFloatForKey("bgmVolume", 0.4f);
    engine::UserDefault::getInstance()->setFloatForKey("seVolume", 0.6f);
    // The playBgm call above was recorded as well. Clearing it leaves only the replay to be
    // counted.
    env.audio->clearCalls();
    engine::Log::Capture capture;

    app->enterForeground();
    EXPECT_TRUE(capture.contains("applicationWillEnterForeground"));
    EXPECT_TRUE(app->director()->isAnimating());
    auto plays = env.audioCalls(Kind::PlayMusic);
    ASSERT_EQ(plays.size(), 1u);
    // Both the track and its loop flag have to survive the background: 9002 comes back as the path
    // of its mp3 file, looped as before.
    EXPECT_EQ(plays[0].path, "dlc/bgm/9002.mp3");
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.6f);
    unsigned frames = app->director()->getTotalFrames();
    app->runFrames(2);
    EXPECT_EQ(app->director()->getTotalFrames(), frames + 2);
}

TEST_F(StartupTest, ForegroundBeforeAnyMusicStartsNothingButKeepsTheDefaultVolumes) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    app->enterBackground();
    env.audio->clearCalls();
    app->enterForeground();
    EXPECT_TRUE(env.audioCalls(Kind::PlayMusic).empty());
    // Entering the background closed the audio, so the default has to be applied again even though
    // no volume was stored and no music was played.
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getBackgroundMusicVolume(), 0.8f);
    EXPECT_FLOAT_EQ(engine::AudioEngine::getInstance()->getEffectsVolume(), 0.8f);
}

TEST_F(StartupTest, ForegroundKeepsMusicOffWhenItWasSwitchedOff) {
    useDownloadRoot();
    ASSERT_TRUE(launch());
    misc::playBgm(9002, true);
    // Switched off after the track was started, so there is a known track that could be replayed.
    // The switch has to win over it.
    misc::setBgmEnabled(false);
    app->enterBackground();
    env.audio->clearCalls();
    app->enterForeground();
    EXPECT_TRUE(env.audioCalls(Kind::PlayMusic).empty());
}

}  // namespace
