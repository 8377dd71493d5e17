/*
 * Runs JniHost against fixture Java classes in a real virtual machine. Calls go down from the host
 * into Java, where the fixture records them as lines of text that takeCalls fetches for
 * comparison; reports travel the other way, from Java through the exported natives to Host and its
 * listener. The base fixture prepares the machine, clears the record and installs the host; one
 * derived fixture adds a recording listener with a queue, the other the game's own listener and a
 * settings file. Machine, current host and listener are shared by the process, so the fixtures
 * restore them after each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "HostTestSupport.h"
#include "JvmSupport.h"
#include "Platform/GameHostEvents.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/host/Digest.h"
#include "engine/host/jni/JniHost.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"
#include "support/TestFolders.h"

namespace {

using engine::host::Host;
using engine::host::JniHost;
using engine::host::JniMethodInfo;

class JniHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_JVM();
        // A machine that started but could not register its natives exists and still has an error
        // text. That case fails the test here, while a missing machine has already skipped it.
        ASSERT_TRUE(jvmtest::whyNot().empty()) << jvmtest::whyNot();
        // Set again for each test, because NoVirtualMachine clears it.
        JniHost::setJavaVM(jvmtest::vm());
        jvmtest::reset();
        Host::setCurrent(&host);
    }
    // Uninstalls the host before the member it points to is destroyed.
    void TearDown() override { Host::setCurrent(nullptr); }

    JniHost host;
};

TEST_F(JniHostTest, DeviceFactsAndDigests) {
    EXPECT_EQ(host.vendorId(), "java-vendor-id");
    EXPECT_EQ(host.bundleVersion(), "3.1.4");
    EXPECT_EQ(host.userAgent(), "ZV-Test/1.0 日本");
    EXPECT_EQ(host.sha1OfText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Java and the C++ digest have to hash the same UTF-8 bytes, which a wrong text conversion on
    // the way would change.
    EXPECT_EQ(host.sha1OfText("日本語"), engine::host::sha1Hex("日本語"));

    std::string file = testsupport::testFolder() + "jnihost-digest.bin";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("content to check", f);
    // Closing writes out the buffered text, so both digests below read the full content from disk.
    std::fclose(f);
    EXPECT_EQ(host.sha256OfFile(file), engine::host::sha256HexOfFile(file));
    std::remove(file.c_str());
    // The record holds one line per call in call order, with the argument after a colon and no
    // line break at the end.
    EXPECT_EQ(jvmtest::takeCalls(),
              "getVendorID\ngetBundleVersion\ngetUserAgent\ngetSHA1String:abc\ngetSHA1String:日本語\n"
              "getSHA256WithFile:" + file);
}

TEST_F(JniHostTest, Storage) {
    EXPECT_EQ(host.externalStoragePath(), "/sdcard/robolane/");
    // 5 GiB is 5368709120 and does not fit 32 bits; cut to an int on the way it would arrive as
    // 1073741824.
    EXPECT_EQ(host.externalStorageSpace("/sdcard"), 5LL * 1024 * 1024 * 1024);
    const std::filesystem::path top = testsupport::testFolder() + "jnihost-folder";
    std::string folder = (top / "a" / "b").string();
    // Removing the top folder first leaves two missing levels above the last one, so the call has
    // to create the parents as well.
    std::filesystem::remove_all(top);
    EXPECT_TRUE(host.createExternalFolder(folder));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    std::filesystem::remove_all(top);
    EXPECT_EQ(jvmtest::takeCalls(),
              "getExternalStoragePath\ngetExternalStorageSpace:/sdcard\ncreateExternalFolder:" + folder);
}

TEST_F(JniHostTest, SharingKeepsTextsExact) {
    // JNI's modified UTF-8 writes such a character as two surrogates of three bytes each, not as
    // these four bytes. Handing the text straight to NewStringUTF would therefore not carry it,
    // and the record has to return it byte for byte.
    std::string emoji = "go \xF0\x9F\x9A\x80 ロボ";  // a character outside the basic plane
    host.sendTweet(emoji);
    host.sendLine("line");
    host.sendFacebook("");
    host.sendMail("subject", "body\nsecond");
    host.setLocalNotification("満タン", "ap_max", 1500);
    EXPECT_EQ(jvmtest::takeCalls(), "sendTweet:" + emoji +
                                        "\nsendLine:line\nsendFacebook:\nsendMail:subject|body\nsecond\n"
                                        "setLocalNotification:満タン|ap_max|1500");
}

TEST_F(JniHostTest, ProductDataIsAnArrayOfExactlyTheIdsInOrder) {
    host.setProductData({"coin_120", "coin_600", "coin_1200"}, "player-42");
    // An empty list still has to arrive as an array: the record shows length 0, no ids and an
    // empty player id, giving "0:|".
    host.setProductData({}, "");
    EXPECT_EQ(jvmtest::takeCalls(), "setProductData:3:coin_120,coin_600,coin_1200|player-42\nsetProductData:0:|");
}

TEST_F(JniHostTest, StoreLinksLeaderboardVideoAndRecording) {
    host.purchaseItem("coin_600");
    EXPECT_TRUE(host.openUrl("https://example.com/help"));
    // A refused address still reaches Java and is recorded; only the returned boolean differs.
    EXPECT_FALSE(host.openUrl("market://details"));
    host.openLeaderBoard();
    host.postLeaderBoard(98765);
    host.playUrl("https://example.com/op.mp4", true);
    // Both play functions are recorded as "play"; the file variant shows up by the four extra
    // numbers, which also prove that their order is kept.
    host.playFile("/sdcard/common/m.mp4", true, 1, 2, 300, 400);
    host.showView();
    host.showWatchView();
    host.record();
    host.pause();
    host.resume();
    host.stopRecording();
    host.signIn();  // the Java side signs in by itself
    EXPECT_EQ(jvmtest::takeCalls(),
              "purchaseItem:coin_600\nopenUrl:https://example.com/help\nopenUrl:market://details\n"
              "openLeaderBoard\npostLeaderBoard:98765\nplay:https://example.com/op.mp4|true\n"
              "play:/sdcard/common/m.mp4|true|1,2,300,400\nShowView\nShowWatchView\nRecoding\nPause\nResume\n"
              "StopRecording");
}

TEST_F(JniHostTest, MissingClassGivesEmptyResultsAndLogs) {
    // Every class name is replaced, so each call below fails at the class lookup, before any
    // method is searched.
    JniHost::ClassNames names;
    names.main = "jp/co/velmo/zorvane/Missing";
    names.storage = "com/nimbrook/lib/Missing";
    names.video = "com/nimbrook/lib/Missing";
    names.recording = "com/nimbrook/lib/Missing";
    JniHost missing(names);
    engine::Log::Capture log;
    EXPECT_EQ(missing.vendorId(), "");
    EXPECT_EQ(missing.sha1OfText("abc"), "");
    EXPECT_FALSE(missing.openUrl("https://example.com/"));
    EXPECT_EQ(missing.externalStorageSpace("/"), 0);
    EXPECT_FALSE(missing.createExternalFolder("/tmp/x"));
    // These two return nothing, so the check is that they come back without a crash and, at the
    // end, that the record is empty.
    missing.setProductData({"a"}, "p");
    missing.showView();
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: Failed to find class of jp/co/velmo/zorvane/Missing"));
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: Failed to find class of com/nimbrook/lib/Missing"));
    EXPECT_EQ(jvmtest::takeCalls(), "");
}

TEST_F(JniHostTest, MissingMethodGivesEmptyResultsAndLogs) {
    JniHost::ClassNames names;
    // The class itself exists, so its lookup succeeds and the failure moves on to the method id.
    names.main = JniHost::kStorageClass;  // a class without the activity's methods
    JniHost wrong(names);
    engine::Log::Capture log;
    EXPECT_EQ(wrong.vendorId(), "");
    EXPECT_FALSE(wrong.openUrl("https://example.com/"));
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: Failed to find static method id of getVendorID"));
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: Failed to find static method id of openUrl"));

    JniMethodInfo info;
    // Lookup matches name and signature together. getVendorID returns a String, so asking for an
    // int finds nothing and leaves info.env null.
    EXPECT_FALSE(JniHost::getStaticMethodInfo(info, "getVendorID", "()I"));  // wrong signature
    EXPECT_EQ(info.env, nullptr);
    // The static lookup is given no class name and still finds the method, so the names held by
    // the object above do not affect it.
    ASSERT_TRUE(JniHost::getStaticMethodInfo(info, "getVendorID", "()Ljava/lang/String;"));
    EXPECT_NE(info.env, nullptr);
    EXPECT_NE(info.classID, nullptr);
    EXPECT_NE(info.methodID, nullptr);
    // Only a successful lookup is paired with release.
    JniHost::release(info);
}

TEST_F(JniHostTest, JavaExceptionGivesEmptyResult) {
    // The switch makes the next fixture call throw. The second userAgent call then works, which
    // shows that the exception was cleared: most JNI calls are not allowed while one is pending.
    jvmtest::setStaticBoolean("jp/co/velmo/zorvane/ZV", "throwNext", true);
    engine::Log::Capture log;
    EXPECT_EQ(host.userAgent(), "");
    EXPECT_TRUE(log.contains("Java exception in getUserAgent"));
    EXPECT_EQ(host.userAgent(), "ZV-Test/1.0 日本");
}

TEST_F(JniHostTest, NullJavaStringGivesEmptyText) {
    jvmtest::setStaticString("jp/co/velmo/zorvane/ZV", "vendorId", "");
    EXPECT_EQ(host.vendorId(), "");
    // setStaticString creates a string object even for empty text, so a true null reference has to
    // be written through JNI directly.
    JNIEnv* env = jvmtest::env();
    jclass cls = env->FindClass("jp/co/velmo/zorvane/ZV");
    jfieldID id = env->GetStaticFieldID(cls, "vendorId", "Ljava/lang/String;");
    env->SetStaticObjectField(cls, id, nullptr);
    env->DeleteLocalRef(cls);
    EXPECT_EQ(host.vendorId(), "");
}

TEST_F(JniHostTest, NoVirtualMachine) {
    // Clears only the pointer JniHost uses; the machine keeps running and is handed back at the
    // end of the test.
    JniHost::setJavaVM(nullptr);
    engine::Log::Capture log;
    EXPECT_EQ(host.vendorId(), "");
    EXPECT_EQ(host.externalStorageSpace("/"), 0);
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: Failed to get the JavaVM"));
    JniHost::setJavaVM(jvmtest::vm());
}

TEST_F(JniHostTest, CallsFromOtherThreadsAttachThem) {
    // A native thread has to detach from the machine before it ends. Three workers in turn cover a
    // fresh attach and an orderly exit each time.
    for (int round = 0; round < 3; ++round) {
        std::string got;
        std::thread worker([this, &got] {
            // Many calls on one attached thread: each call deletes its own
            // local references, so none pile up.
            for (int i = 0; i < 500; ++i) got = host.sha1OfText("x");
            JNIEnv* env = nullptr;
            // GetEnv does not attach a thread, so JNI_OK proves that the worker is still attached
            // after its last call.
            EXPECT_EQ(jvmtest::vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4), JNI_OK);
        });
        worker.join();
        EXPECT_EQ(got, engine::host::sha1Hex("x"));
    }
    // Throws away the 1500 lines recorded by three rounds of 500 calls.
    jvmtest::takeCalls();
}

// ---- the exported natives ----

class JniExportsTest : public JniHostTest {
protected:
    // Built with the fixture object, before SetUp, and destroyed after TearDown, so the listener
    // is in place for the whole test.
    hosttest::EventsScope scope;
};

TEST_F(JniExportsTest, PurchaseOnTheMainThreadArrivesAtOnce) {
    // The last argument keeps the Java call on this thread, which the scope marked as the main
    // one. The report is therefore delivered before fire returns, and the queue stays empty.
    jvmtest::fire("purchaseSucceeded", "{\"orderId\":\"GPA.1\"}", false);
    jvmtest::fire("purchaseFailed", "", false);
    auto reports = scope.events.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].kind, "purchaseSucceeded");
    EXPECT_EQ(reports[0].text, "{\"orderId\":\"GPA.1\"}");
    EXPECT_EQ(reports[0].thread, std::this_thread::get_id());
    EXPECT_EQ(reports[1].kind, "purchaseFailed");
    EXPECT_EQ(reports[1].text, "");
    EXPECT_EQ(scope.queue.pending(), 0u);
}

TEST_F(JniExportsTest, ReportsFromAJavaThreadAreHandedToTheMainThread) {
    // Each fire waits for its Java thread to end, so the three reports queue up in this order. The
    // Java string belonged to a finished call, so the queued function has to hold its own copy of
    // the text.
    jvmtest::fire("purchaseSucceeded", "receipt-ロボ", true);
    jvmtest::fire("signInFailed", "", true);
    jvmtest::fireMovieFinish(true);
    EXPECT_TRUE(scope.events.reports().empty());
    EXPECT_EQ(scope.queue.pending(), 3u);
    scope.queue.drain();
    auto reports = scope.events.reports();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].kind, "purchaseSucceeded");
    EXPECT_EQ(reports[0].text, "receipt-ロボ");
    EXPECT_EQ(reports[1].kind, "signInFailed");
    EXPECT_EQ(reports[2].kind, "movieFinished");
    for (const auto& report : reports) EXPECT_EQ(report.thread, std::this_thread::get_id());
}

TEST_F(JniExportsTest, DefaultHandOverGoesThroughTheDirectorsScheduler) {
    // Null takes the test queue out again and selects the built-in hand-over.
    Host::setMainThreadDispatcher(nullptr);
    jvmtest::fire("purchaseFailed", "cancelled", true);
    EXPECT_TRUE(scope.events.reports().empty());
    // Drains only the scheduler's queue, without running a frame.
    engine::Director::getInstance()->getScheduler()->drainMainThreadQueue();
    auto reports = scope.events.reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "cancelled");
}

// Covers both routes: on the main thread nothing reaches the listener, and from a Java thread
// nothing is even queued.
TEST_F(JniExportsTest, PurchaseInfoIsDiscarded) {
    jvmtest::fire("purchaseInfo", "info", false);
    jvmtest::fire("purchaseInfo", "info", true);
    EXPECT_TRUE(scope.events.reports().empty());
    EXPECT_EQ(scope.queue.pending(), 0u);
}

TEST_F(JniExportsTest, SignInLogs) {
    engine::Log::Capture log;
    jvmtest::fire("signInSucceeded", "g-1", false);
    jvmtest::fire("signInFailed", "", false);
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: signInGooglePlay Succeeded"));
    EXPECT_TRUE(log.contains("GooglePlayForAndroid: signInGooglePlay Failed"));
    auto reports = scope.events.reports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "g-1");
}

// The game's listener behind the exports.
class GameEventsTest : public JniHostTest {
protected:
    // The skip inside the base SetUp returns from that function alone, so IsSkipped has to be
    // asked here before going on. The settings file is switched to the test folder before the
    // game's listener is installed, so a stored player id lands there.
    void SetUp() override {
        JniHostTest::SetUp();
        if (IsSkipped()) return;
        Host::markMainThread();
        dir = testsupport::testFolder() + "gameevents";
        std::filesystem::create_directories(dir);
        engine::UserDefault::getInstance()->setFilePath((dir / "UserDefault.json").string());
        GameHostEvents::install();
        queue.install();
    }
    // Undoes the set-up from the outside in: no listener or dispatcher may point into the fixture
    // once its queue is gone, and the settings leave the file before its folder is deleted.
    void TearDown() override {
        Host::setEvents(nullptr);
        Host::setMainThreadDispatcher(nullptr);
        engine::UserDefault::getInstance()->setFilePath(std::string());
        std::filesystem::remove_all(dir);
        engine::Director::getInstance()->reset();
        JniHostTest::TearDown();
    }
    std::filesystem::path dir;
    hosttest::QueueDispatcher queue;
};

TEST_F(GameEventsTest, SignInStoresAndFlushesThePlayerId) {
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    settings->setStringForKey("gameCenterId", "old-id");
    // Writes the old id out first, so the clean state checked at the end can only come from the
    // listener's own flush.
    settings->flush();
    jvmtest::fire("signInSucceeded", "g-player-7", true);
    EXPECT_EQ(settings->getStringForKey("gameCenterId"), "old-id");  // not yet on the main thread
    queue.drain();
    EXPECT_EQ(settings->getStringForKey("gameCenterId"), "g-player-7");
    EXPECT_FALSE(settings->isDirty());
    // A fresh read of the file sees it too.
    settings->setFilePath((dir / "UserDefault.json").string());
    EXPECT_EQ(settings->getStringForKey("gameCenterId"), "g-player-7");
}

TEST_F(GameEventsTest, MovieFinishResumesMusicAndAPausedDirector) {
    // The engine takes ownership through the unique_ptr; the raw pointer is kept to read the
    // recorded calls and is valid until the engine is destroyed at the end.
    auto* backend = new engine::RecordingAudioBackend();
    engine::AudioEngine::getInstance()->setBackend(std::unique_ptr<engine::AudioBackend>(backend));
    engine::AudioEngine::getInstance()->playBackgroundMusic("bgm.mp3", true);
    engine::AudioEngine::getInstance()->pauseBackgroundMusic();
    engine::Director* director = engine::Director::getInstance();
    director->pause();
    jvmtest::fireMovieFinish(false);
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(backend->callsOf(engine::RecordingAudioBackend::Kind::ResumeMusic).size(), 1u);

    // While the director runs, only the music is resumed.
    engine::AudioEngine::getInstance()->pauseBackgroundMusic();
    jvmtest::fireMovieFinish(false);
    EXPECT_FALSE(director->isPaused());
    // The count covers the whole test, so the second resume makes it 2.
    EXPECT_EQ(backend->callsOf(engine::RecordingAudioBackend::Kind::ResumeMusic).size(), 2u);
    // Drops the recording backend with the engine, so later tests do not inherit it.
    engine::AudioEngine::destroyInstance();
}

}  // namespace
