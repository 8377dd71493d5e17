// Host for running the game on a Linux workstation.
//
// Data folder: $XDG_DATA_HOME/robolane/ or ~/.local/share/robolane/ (or the
// folder given to the constructor). It holds the vendor id (made once from
// the system random generator), the credential file (mode 0600) and the
// "external/" folder that stands in for the device's external storage.
// Sharing, notifications, the game service and recording are only logged.
// The store is the local test store (TestStore): a purchase completes with a
// receipt signed with the key of the file named by ROBOLANE_TEST_STORE_KEY_FILE,
// and fails when there is no key. openUrl opens http and https links with
// xdg-open, started directly (no shell).
#pragma once

#include <functional>
#include <string>

#include "engine/host/Host.h"
#include "engine/host/SecretFile.h"

namespace engine {
namespace host {

class DesktopHost : public Host {
public:
    static constexpr const char* kBundleVersion = "1.0.0";
    static constexpr const char* kUserAgent = "Robolane/1.0.0 (Linux; Desktop)";

    // Empty: the standard user data folder.
    explicit DesktopHost(const std::string& dataFolder = std::string());

    const std::string& dataFolder() const { return m_dataFolder; }
    static std::string defaultDataFolder();

    // True for an http or https link that may be handed to the desktop.
    static bool isOpenableUrl(const std::string& url);
    // Replaces the program start of openUrl (tests); empty restores xdg-open.
    using Launcher = std::function<bool(const std::string& url)>;
    void setLauncher(Launcher launcher) { m_launcher = std::move(launcher); }

    std::string vendorId() override;
    std::string bundleVersion() override { return kBundleVersion; }
    std::string userAgent() override { return kUserAgent; }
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
    std::string testStoreName() override;
    // The available memory of the machine ("MemAvailable" of /proc/meminfo).
    std::string freeMemoryText() override;
    // The test store's signing key (tests); empty: the key file of the environment.
    void setTestStoreKey(const std::string& key) { m_storeKey = key; }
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

    // Starts xdg-open with the link as its only argument.
    static bool launchBrowser(const std::string& url);

private:
    std::string m_dataFolder;  // ends with '/'
    std::string m_vendorId;
    SecretFile m_secrets;
    Launcher m_launcher;
    std::string m_storeKey;
    std::string m_storePlayerId;
};

}  // namespace host
}  // namespace engine
