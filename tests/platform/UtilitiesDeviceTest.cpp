/*
 * Calls the Utilities wrappers with a fake host in place of the platform and checks both what they
 * return and which host calls were recorded, with which arguments. A test first sets the host
 * values or settings keys that a wrapper reads, then makes the call, then looks at the results.
 * The settings matter as much as the host, because the download root, the content version and the
 * environment path are looked up there. The music test also swaps the backend of the shared audio
 * engine and clears that shared state at its end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/Constants.h"
#include "Platform/GameHostEvents.h"
#include "Platform/Utilities.h"
#include "PlatformTestSupport.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/host/Host.h"

namespace {

using UtilitiesDevice = platformtest::HostFixture;
using engine::host::FakeHost;

TEST_F(UtilitiesDevice, DeviceFactsComeFromTheHost) {
    host->vendorIdValue = "vendor-123";
    host->bundleVersionValue = "2.3.4";
    host->userAgentValue = "UA/1";
    EXPECT_EQ(Utilities::getVendorUUID(), "vendor-123");
    EXPECT_EQ(Utilities::getBundleVersion(), "2.3.4");
    EXPECT_EQ(Utilities::getUserAgent(), "UA/1");
    EXPECT_EQ(Utilities::getDeviceOS(), "Android");
    EXPECT_EQ(Utilities::getAndroidSDCardPath(), host->storagePath);
    // Rules out the value 2 alone; any other status passes.
    EXPECT_EQ(Utilities::getNetworkStatus() == 2, false);
}

TEST_F(UtilitiesDevice, WithoutAHostEverythingIsEmpty) {
    // With no current host the wrappers fall back to an empty string or 0. The digests do so too,
    // so hashing also depends on a host being set.
    engine::host::Host::setCurrent(nullptr);
    EXPECT_EQ(Utilities::getVendorUUID(), "");
    EXPECT_EQ(Utilities::getSHA1WithString("abc"), "");
    EXPECT_EQ(Utilities::getSHA256WithFile("/etc/hostname"), "");
    EXPECT_EQ(Utilities::getDeviceFreeDiskSpace(), 0);
    EXPECT_EQ(Utilities::getDeviceDLCWriteablePath(), "");
    Utilities::sendTweet("x");  // nothing happens, nothing crashes
}

TEST_F(UtilitiesDevice, DigestsAreLowercaseHex) {
    EXPECT_EQ(Utilities::getSHA1WithString("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Empty input still has a real digest, so an empty result can only mean that no digest was
    // made, as for the missing file below.
    EXPECT_EQ(Utilities::getSHA1WithString(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The name is appended without a separator, so storagePath has to end in a slash.
    std::string file = host->storagePath + "digest.txt";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    // Closing writes out the buffered bytes; before that the digest could read an empty file.
    std::fclose(f);
    EXPECT_EQ(Utilities::getSHA256WithFile(file), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Utilities::getSHA256WithFile(host->storagePath + "missing"), "");
}

TEST_F(UtilitiesDevice, DownloadRootIsTakenFromTheHostOnceAndKept) {
    std::string root = Utilities::getDeviceDLCWriteablePath();
    EXPECT_EQ(root, host->storagePath);
    EXPECT_EQ(settings()->getStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH), host->storagePath);
    EXPECT_FALSE(settings()->isDirty());  // flushed
    // Changing the host after the first call shows that later answers come from the stored
    // setting.
    host->storagePath = "/elsewhere/";
    EXPECT_EQ(Utilities::getDeviceDLCWriteablePath(), root);
    EXPECT_EQ(host->countOf("externalStoragePath"), 1u);
    EXPECT_EQ(Utilities::getDlcCommonResourcePath(), root + "common/");
}

TEST_F(UtilitiesDevice, EmptyStoragePathIsNotStored) {
    // An empty answer must leave the key unset. If it were stored, the root would stay empty and
    // the valid path given below would never be picked up.
    host->storagePath.clear();
    EXPECT_EQ(Utilities::getDeviceDLCWriteablePath(), "");
    EXPECT_FALSE(settings()->hasKey(Constants::DLC_ANDROID_WRITEABLE_PATH));
    host->storagePath = "/sdcard/game/";
    EXPECT_EQ(Utilities::getDeviceDLCWriteablePath(), "/sdcard/game/");
}

TEST_F(UtilitiesDevice, DeviceFolders) {
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, "/root/");
    // Types 0 and 1 share one folder. A type outside 0 to 3 gives an empty path, not the bare
    // root.
    struct Case {
        int type;
        std::string path;
    } cases[] = {{0, "/root/iphone/"}, {1, "/root/iphone/"}, {2, "/root/ipad/"},
                 {3, "/root/android/"}, {-1, ""},            {4, ""}};
    for (const Case& c : cases) EXPECT_EQ(Utilities::getDlcDeviceResourcePath(c.type), c.path) << c.type;
}

TEST_F(UtilitiesDevice, ContentVersion) {
    settings()->setStringForKey(Constants::DLC_VERSION_KEY, "v0.0.6");
    // The stored version counts only once a download root is stored as well; until then the
    // default v0.0.1 is returned. An empty stored version gives the same default.
    EXPECT_EQ(Utilities::getDlcVersion(), "v0.0.1");  // nothing downloaded yet
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, "/root/");
    EXPECT_EQ(Utilities::getDlcVersion(), "v0.0.6");
    settings()->setStringForKey(Constants::DLC_VERSION_KEY, "");
    EXPECT_EQ(Utilities::getDlcVersion(), "v0.0.1");
}

TEST_F(UtilitiesDevice, FreeSpaceIsAskedForTheStoredEnvironmentPath) {
    settings()->setStringForKey(Constants::DLC_ANDROID_ENVIRONMENT, "/storage/emulated/0");
    // 5 GiB is 5368709120 bytes; cut to 32 bits it would come back as 1073741824.
    host->storageSpace = 5LL * 1024 * 1024 * 1024;  // beyond 32 bits
    EXPECT_EQ(Utilities::getDeviceFreeDiskSpace(), 5LL * 1024 * 1024 * 1024);
    auto calls = host->callsNamed("externalStorageSpace");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], "/storage/emulated/0");
}

TEST_F(UtilitiesDevice, SharingAndNotifications) {
    Utilities::sendTweet("t");
    Utilities::sendLine("l");
    Utilities::sendFacebook("f");
    Utilities::sendMail("s", "b");
    // The host gets the key before the delay, and the delay as whole seconds cut towards zero:
    // 299.9 becomes 299, not 300.
    Utilities::setLocalNotification("full", 299.9, "ap_max");
    // 1e12 seconds does not fit an int, and converting such a double is undefined in C++, so the
    // delay has to be limited to the int maximum before the cast.
    Utilities::setLocalNotification("huge", 1e12, "orbi_max");
    auto calls = host->calls();
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].name, "sendTweet");
    EXPECT_EQ(calls[0].args[0], "t");
    EXPECT_EQ(calls[1].name, "sendLine");
    EXPECT_EQ(calls[2].name, "sendFacebook");
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"s", "b"}));
    EXPECT_EQ(calls[4].args, (std::vector<std::string>{"full", "ap_max", "299"}));
    EXPECT_EQ(calls[5].args[2], std::to_string(std::numeric_limits<int>::max()));
}

TEST_F(UtilitiesDevice, CommunityGroupOpensAppLinkThenWebPage) {
    // A refused app link is what triggers the second attempt with the web page.
    host->openUrlResult = false;
    Utilities::openLobi();
    auto calls = host->callsNamed("openUrl");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], Constants::LOBI_GROUP_APP_URL);
    EXPECT_EQ(calls[1].args[0], Constants::LOBI_GROUP_WEB_URL);
    Utilities::openUrl("https://example.com/");  // a stub here
    Utilities::loginGameCenter();
    // The count is still 2, so neither of the two calls above reached the host.
    EXPECT_EQ(host->countOf("openUrl"), 2u);
    EXPECT_EQ(host->countOf("signIn"), 0u);
}

TEST_F(UtilitiesDevice, VideoWithRectPlaysFromTheCommonFolder) {
    settings()->setStringForKey(Constants::DLC_ANDROID_WRITEABLE_PATH, "/root/");
    // The rectangle is cut towards zero: 10.9 becomes 10 and -3.5 becomes -3, where rounding down
    // would give -4.
    Utilities::playVideoWithRect("movie/gacha.mp4", 10.9f, 20.2f, 640.7f, -3.5f);
    auto calls = host->callsNamed("playFile");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args,
              (std::vector<std::string>{"/root/common/movie/gacha.mp4", "true", "10", "20", "640", "-3"}));
    Utilities::playVideoUrl("https://example.com/op.mp4");
    calls = host->callsNamed("playUrl");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"https://example.com/op.mp4", "true"}));
}

TEST_F(UtilitiesDevice, MusicComesBackAfterTheOpeningMovie) {
    // The engine takes ownership through the unique_ptr below. The raw pointer is kept for reading
    // the recorded calls, so it must not be used after destroyInstance.
    auto* backend = new engine::RecordingAudioBackend();
    engine::AudioEngine* audio = engine::AudioEngine::getInstance();
    audio->setBackend(std::unique_ptr<engine::AudioBackend>(backend));
    audio->playBackgroundMusic("bgm/title.mp3", true);
    ASSERT_TRUE(audio->isBackgroundMusicPlaying());
    Utilities::playVideoUrl("https://example.com/op.mp4");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // The platform reports the end of the video.
    GameHostEvents::install()->movieFinished();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // One resume and still a single play: the track continues where it was paused and is not
    // started afresh.
    EXPECT_EQ(backend->callsOf(engine::RecordingAudioBackend::Kind::ResumeMusic).size(), 1u);
    EXPECT_EQ(backend->callsOf(engine::RecordingAudioBackend::Kind::PlayMusic).size(), 1u);
    // The events and the audio engine are shared by the whole process, so they are cleared here to
    // keep later tests from seeing them.
    engine::host::Host::setEvents(nullptr);
    engine::AudioEngine::destroyInstance();
}

TEST_F(UtilitiesDevice, RecordingWrappers) {
    // The capture has to exist before the wrappers run, or their log lines would be missed.
    engine::Log::Capture log;
    Utilities::onKamcordView();
    Utilities::onKamcordWatchView();
    Utilities::onRecording();
    Utilities::onPauseRecording();
    Utilities::onResumeRecording();
    Utilities::onStopRecording();
    std::vector<std::string> names;
    for (const auto& call : host->calls()) names.push_back(call.name);
    // Comparing the whole list fixes the order and also fails on any extra host call.
    EXPECT_EQ(names, (std::vector<std::string>{"showView", "showWatchView", "record", "pause", "resume",
                                               "stopRecording"}));
    EXPECT_TRUE(log.contains("StopRecording"));
}

}  // namespace
