// Shared set-up of the kit tests: a temporary package root and data folder,
// the fake host, a recording audio back end, a fixed clock, a fresh settings
// store and a scripted HTTP back end, all put back afterwards.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Misc/misc.h"
#include "Network/NetworkManager.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Clock.h"
#include "engine/base/Ref.h"
#include "engine/host/FakeHost.h"
#include "engine/host/Host.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/TextureCache.h"
#include "engine/platform/UserDefault.h"
#include "support/TestFiles.h"

namespace kittest {

// 2023-11-14 22:13:20 UTC.
constexpr std::time_t kFixedNow = 1700000000;

using testsupport::isDirectory;
using testsupport::makeParents;

class TempDir : public testsupport::TempDir {
public:
    TempDir() : testsupport::TempDir("robolane-kit") {}
};

// Writes a small opaque RGBA picture of one colour.
inline bool writePng(const std::string& path, int width, int height, unsigned char grey = 200) {
    return testsupport::writeSolidPng(path, width, height, grey, grey, grey, 255);
}

inline bool writeText(const std::string& path, const std::string& text) { return testsupport::writeRaw(path, text); }

// Everything a kit test touches, fresh for each test.
class KitEnvironment {
public:
    KitEnvironment() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        packageRoot = m_temp.path() + "pkg/";
        dataDir = m_temp.path() + "data/";
        ::mkdir(packageRoot.c_str(), 0755);
        ::mkdir(dataDir.c_str(), 0755);

        engine::host::Host::setCurrent(&host);
        clock.set(kFixedNow);
        engine::Clock::setCurrent(&clock);

        auto* files = engine::FileUtils::getInstance();
        m_savedSearchPaths = files->getSearchPaths();
        m_savedPackageRoot = files->getPackageRoot();
        files->setPackageRoot(packageRoot);
        files->setWritablePath(dataDir);
        files->setSearchPaths({});
        files->purgeCachedEntries();
        engine::TextureCache::getInstance()->removeAllTextures();

        engine::UserDefault::getInstance()->setFilePath(dataDir + "UserDefault.json");

        engine::AudioEngine::destroyInstance();
        auto backend = std::make_unique<engine::RecordingAudioBackend>();
        audio = backend.get();
        engine::AudioEngine::getInstance()->setBackend(std::move(backend));

        // A launched title sends its version check at once: it goes to the
        // scripted back end, never to a real resolver and socket on a worker
        // thread that would still be busy when the test process exits.
        http = std::make_shared<engine::network::FakeHttpBackend>();
        engine::network::HttpClient::getInstance()->discardPending();
        engine::network::HttpClient::getInstance()->setBackend(http);
        NetworkManager::sharedInstance()->resetState();

        misc::resetState();
    }

    ~KitEnvironment() {
        // Waits for a transfer still running and drops the answers not handed over.
        engine::network::HttpClient::getInstance()->discardPending();
        engine::network::HttpClient::getInstance()->setBackend(nullptr);
        NetworkManager::sharedInstance()->resetState();
        engine::AutoreleasePool::getInstance()->clear();
        engine::AudioEngine::destroyInstance();
        engine::TextureCache::getInstance()->removeAllTextures();
        auto* files = engine::FileUtils::getInstance();
        files->setSearchPaths(m_savedSearchPaths);
        files->setPackageRoot(m_savedPackageRoot);
        files->setWritablePath("");
        files->purgeCachedEntries();
        engine::UserDefault::getInstance()->setFilePath(dataDir + "UserDefault.json");
        engine::Clock::setCurrent(nullptr);
        engine::host::Host::setEvents(nullptr);
        engine::host::Host::setCurrent(nullptr);
        misc::resetState();
    }

    KitEnvironment(const KitEnvironment&) = delete;
    KitEnvironment& operator=(const KitEnvironment&) = delete;

    // The Android profile of the layout helpers, as start-up sets it.
    static void useAndroidScreen() {
        misc::setDisplaySize(1280, 720);
        misc::setScreenSize(960, 640);
        misc::setDeviceType(3);
    }

    bool addPicture(const std::string& relativePath, int width = 4, int height = 4) {
        return writePng(packageRoot + relativePath, width, height);
    }

    // Calls recorded by the audio back end of one kind.
    std::vector<engine::RecordingAudioBackend::Call> audioCalls(engine::RecordingAudioBackend::Kind kind) const {
        return audio->callsOf(kind);
    }

private:
    TempDir m_temp;  // removed last
    std::vector<std::string> m_savedSearchPaths;
    std::string m_savedPackageRoot;

public:
    std::string packageRoot;  // ends with '/'
    std::string dataDir;      // ends with '/'
    engine::host::FakeHost host;
    engine::ManualClock clock;
    engine::RecordingAudioBackend* audio = nullptr;  // owned by the audio engine
    std::shared_ptr<engine::network::FakeHttpBackend> http;  // unscripted: every request gets 404
};

}  // namespace kittest
