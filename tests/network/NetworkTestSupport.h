// Shared set-up of the server-link tests: fake host, settings in a
// temporary folder, a manual clock in UTC, the scripted HTTP back end in the
// engine's client, and a recorder for the transport's dialogs.
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Network/DownloadManager.h"
#include "Network/NetworkDialog.h"
#include "Network/NetworkManager.h"
#include "Network/ServerConfig.h"
#include "support/AnswerWait.h"
#include "engine/base/Clock.h"
#include "engine/host/FakeHost.h"
#include "engine/network/FakeHttpBackend.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace nettest {

using engine::network::FakeHttpBackend;
using engine::network::HttpClient;
using engine::network::HttpResponse;

// Records what an answer handler saw.
class Receiver : public engine::Ref {
public:
    void onAnswer(HttpClient*, HttpResponse* response) {
        ++calls;
        status = response ? response->getResponseCode() : -2;
        ok = NetworkManager::sharedInstance()->onNetworkRequestComplete(response);
        body = response ? response->getResponseDataText() : std::string();
    }
    void onOk() { ++okPressed; }
    int calls = 0;
    long status = 0;
    bool ok = false;
    std::string body;
    int okPressed = 0;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A zip made with minizip; entries are (name, bytes).
inline bool makeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zf) return false;
    bool ok = true;
    for (const auto& e : entries) {
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0) != ZIP_OK) {
            ok = false;
            break;
        }
        if (!e.second.empty() && zipWriteInFileInZip(zf, e.second.data(), static_cast<unsigned>(e.second.size())) != ZIP_OK)
            ok = false;
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
    return ok;
}

class NetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        oldTz = std::getenv("TZ") ? std::getenv("TZ") : "";
        hadTz = std::getenv("TZ") != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
        host = std::make_unique<engine::host::FakeHost>();
        engine::host::Host::setCurrent(host.get());
        root = host->storagePath;  // ends with '/'
        std::filesystem::create_directories(root + "settings");
        engine::UserDefault::getInstance()->setFilePath(root + "settings/UserDefault.json");
        clock.set(1798243200);  // 2026-12-26 00:00:00 UTC
        engine::Clock::setCurrent(&clock);
        backend = std::make_shared<FakeHttpBackend>();
        client()->discardPending();
        client()->setBackend(backend);
        NetworkManager::sharedInstance()->resetState();
        DownloadManager::sharedManager()->resetForTests();
        DownloadManager::setTitleHooks({});
        ServerConfig::setBaseUrl("http://game.test");
        NetworkDialog::setPresenter([this](const NetworkDialog::Request& d) { dialogs.push_back(d); });
        receiver = new Receiver();
    }
    void TearDown() override {
        client()->discardPending();
        client()->setBackend(nullptr);
        NetworkDialog::setPresenter(nullptr);
        ServerConfig::setBaseUrl("");
        NetworkManager::sharedInstance()->resetState();
        DownloadManager::sharedManager()->resetForTests();
        DownloadManager::setTitleHooks({});
        if (receiver) receiver->release();
        engine::Director::getInstance()->getScheduler()->drainMainThreadQueue();
        engine::AutoreleasePool::getInstance()->clear();
        engine::Director::getInstance()->reset();  // scenes a case ran (title, dialogs) go
        engine::AutoreleasePool::getInstance()->clear();
        engine::Clock::setCurrent(nullptr);
        engine::UserDefault::getInstance()->setFilePath(std::string());
        engine::host::Host::setCurrent(nullptr);
        host.reset();
        if (hadTz) setenv("TZ", oldTz.c_str(), 1); else unsetenv("TZ");
        tzset();
    }

    static HttpClient* client() { return HttpClient::getInstance(); }
    static NetworkManager* net() { return NetworkManager::sharedInstance(); }
    static engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

    // Waits for the next finished answer and hands it over (one frame). The
    // wait has no bound but the hang guard: how long the worker takes decides nothing.
    bool deliverOne() {
        if (!client()->waitForReady(1, kHangGuardMs)) return false;
        client()->dispatchResponseCallbacks();
        return true;
    }
    // Hands over answers until nothing is pending.
    void deliverAll(int limit = 50) {
        while (client()->pendingCount() > 0 && limit-- > 0) deliverOne();
    }
    // Runs scheduler frames (answers, unpack hand-offs) until `done`, at most
    // `frames`. Before each frame every answer on its way and every unpack
    // has finished (testsupport::waitForAnswers), so what a frame hands over
    // never depends on the speed of the worker threads or the machine.
    template <class F>
    bool runUntil(F done, int frames = 60 * 60) {
        for (int n = 0; !done(); ++n) {
            if (n >= frames || !testsupport::waitForAnswers()) return false;
            engine::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        }
        return true;
    }
    static constexpr int kHangGuardMs = 3 * 60 * 1000;
    const NetworkDialog::Request* lastDialog() const { return dialogs.empty() ? nullptr : &dialogs.back(); }

    std::unique_ptr<engine::host::FakeHost> host;
    std::string root;
    engine::ManualClock clock;
    std::shared_ptr<FakeHttpBackend> backend;
    std::vector<NetworkDialog::Request> dialogs;
    Receiver* receiver = nullptr;
    std::string oldTz;
    bool hadTz = false;
};

inline engine::network::SEL_HttpResponse answerSel() {
    return engine::network::httpresponse_selector(&Receiver::onAnswer);
}

}  // namespace nettest
