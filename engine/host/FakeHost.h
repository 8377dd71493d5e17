// Scriptable host for tests: every call is recorded, answers come from
// public fields, digests are computed for real unless scripted, the storage
// path is a fresh temporary folder (removed again), secrets stay in memory.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/host/Host.h"

namespace engine {
namespace host {

class FakeHost : public Host {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args;
    };

    FakeHost();
    ~FakeHost() override;

    // ---- scripted answers ----
    std::string vendorIdValue = "fake-vendor-id";
    std::string bundleVersionValue = "1.0.0";
    std::string userAgentValue = "FakeHost/1.0";
    // When set, answered instead of the real digest.
    bool scriptSha1 = false;
    std::string sha1Value;
    bool scriptSha256 = false;
    std::string sha256Value;
    // Initially a temporary folder ending with '/'.
    std::string storagePath;
    int64_t storageSpace = 1024LL * 1024 * 1024;
    bool createFolderResult = true;  // also creates the folder when true
    bool openUrlResult = true;

    // ---- record ----
    std::vector<Call> calls() const;
    // Calls with that name, in order.
    std::vector<Call> callsNamed(const std::string& name) const;
    std::size_t countOf(const std::string& name) const;
    void clearCalls();

    // Secrets as stored (for assertions).
    std::map<std::string, std::string> secrets;

    // ---- Host ----
    std::string vendorId() override;
    std::string bundleVersion() override;
    std::string userAgent() override;
    std::string sha1OfText(const std::string& text) override;
    std::string sha256OfFile(const std::string& path) override;
    std::string externalStoragePath() override;
    int64_t externalStorageSpace(const std::string& path) override;
    bool createExternalFolder(const std::string& path) override;
    void sendTweet(const std::string& text) override;
    void sendLine(const std::string& text) override;
    void sendFacebook(const std::string& text) override;
    void sendMail(const std::string& subject, const std::string& body) override;
    void setLocalNotification(const std::string& text, const std::string& key, int delaySeconds) override;
    void setProductData(const std::vector<std::string>& productIds, const std::string& playerId) override;
    void purchaseItem(const std::string& productId) override;
    bool openUrl(const std::string& url) override;
    void signIn() override;
    void openLeaderBoard() override;
    void postLeaderBoard(int score) override;
    void playUrl(const std::string& url, bool flag) override;
    void playFile(const std::string& path, bool flag, int x, int y, int width, int height) override;
    void showView() override;
    void showWatchView() override;
    void record() override;
    void stopRecording() override;
    void pause() override;
    void resume() override;
    bool storeSecret(const std::string& key, const std::string& value) override;
    bool loadSecret(const std::string& key, std::string& value) override;
    bool eraseSecret(const std::string& key) override;

private:
    void note(const std::string& name, std::vector<std::string> args = {});

    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    std::string m_tempDir;
};

}  // namespace host
}  // namespace engine
