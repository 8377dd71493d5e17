// Everything the surrounding platform provides to the game beyond the engine:
// device identity, digests, external storage, sharing, notifications, the
// store, the game service, video playback, gameplay recording and protected
// credential storage.
//
// One implementation is current at a time (the Java bridge on the device,
// the desktop host on a workstation, the fake host in tests). When none was
// installed, a null host answers every question with its empty result.
//
// Results that the platform reports back (purchase results, sign-in, end of a
// video) arrive through HostEvents. They are always delivered on the main
// thread: a report made on any other thread is handed over to the main thread
// first (see setMainThreadDispatcher).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace host {

// Listener for what the platform reports back. The game installs one.
class HostEvents {
public:
    virtual ~HostEvents() = default;
    virtual void purchaseSucceeded(const std::string& purchaseData) {}
    virtual void purchaseFailed(const std::string& message) {}
    virtual void signInSucceeded(const std::string& playerId) {}
    virtual void signInFailed() {}
    virtual void movieFinished() {}
};

class Host {
public:
    virtual ~Host() = default;

    // ---- device facts (empty text when unavailable) ----
    virtual std::string vendorId() = 0;
    virtual std::string bundleVersion() = 0;
    virtual std::string userAgent() = 0;

    // ---- digests: lowercase hexadecimal (the Java bridge passes on the
    // activity's text unchanged), empty text on failure ----
    virtual std::string sha1OfText(const std::string& text) = 0;
    virtual std::string sha256OfFile(const std::string& path) = 0;

    // ---- external storage ----
    // Folder for downloaded content; ends with '/' (empty when unavailable).
    virtual std::string externalStoragePath() = 0;
    // Free bytes on the volume holding `path`; 0 when unknown.
    virtual int64_t externalStorageSpace(const std::string& path) = 0;
    // Creates the folder (and missing parents); true when it exists afterwards.
    virtual bool createExternalFolder(const std::string& path) = 0;

    // ---- sharing and notifications ----
    virtual void sendTweet(const std::string& text) = 0;
    virtual void sendLine(const std::string& text) = 0;
    virtual void sendFacebook(const std::string& text) = 0;
    virtual void sendMail(const std::string& subject, const std::string& body) = 0;
    // Shows `text` after `delaySeconds`; `key` names the notification.
    virtual void setLocalNotification(const std::string& text, const std::string& key, int delaySeconds) = 0;

    // ---- store ----
    // The name of the store when it is a local test store (no money changes hands); empty for the
    // platform's own store.
    virtual std::string testStoreName() { return std::string(); }

    // ---- developer readout ----
    // The free native and managed memory as the platform words it; empty when unknown.
    virtual std::string freeMemoryText() { return std::string(); }
    virtual void setProductData(const std::vector<std::string>& productIds, const std::string& playerId) = 0;
    // The result arrives later through HostEvents::purchaseSucceeded/purchaseFailed.
    virtual void purchaseItem(const std::string& productId) = 0;

    // Opens a web page or application link; true when the platform took it.
    virtual bool openUrl(const std::string& url) = 0;

    // ---- game service ----
    virtual void signIn() = 0;
    virtual void openLeaderBoard() = 0;
    virtual void postLeaderBoard(int score) = 0;

    // ---- video; the end arrives through HostEvents::movieFinished ----
    virtual void playUrl(const std::string& url, bool flag) = 0;
    virtual void playFile(const std::string& path, bool flag, int x, int y, int width, int height) = 0;

    // ---- gameplay recording ----
    virtual void showView() = 0;
    virtual void showWatchView() = 0;
    virtual void record() = 0;
    virtual void stopRecording() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;

    // ---- protected credential storage (never logged, never kept in clear
    // in the settings store) ----
    virtual bool storeSecret(const std::string& key, const std::string& value) = 0;
    // False when there is no such secret (value is then left empty).
    virtual bool loadSecret(const std::string& key, std::string& value) = 0;
    virtual bool eraseSecret(const std::string& key) = 0;

    // The host in use; never null.
    static Host* current();
    // Not owned; null restores the null host.
    static void setCurrent(Host* host);

    // ---- reports from the platform ----

    // Not owned; null removes the listener (reports are then dropped).
    static void setEvents(HostEvents* events);
    static HostEvents* events();

    // The game's main thread. By default the thread that first touched the
    // host; start-up calls markMainThread() on the engine's main thread.
    static void markMainThread();
    static bool isMainThread();

    // How a report made on another thread reaches the main thread. By default
    // it goes through the director's scheduler (performFunctionInMainThread).
    // Tests may install their own; an empty function restores the default.
    using Dispatcher = std::function<void(std::function<void()>)>;
    static void setMainThreadDispatcher(Dispatcher dispatcher);
    // Runs the function now on the main thread, or hands it over.
    static void runOnMainThread(std::function<void()> function);

    // Deliver a report to the listener (on the main thread).
    static void notifyPurchaseSucceeded(const std::string& purchaseData);
    static void notifyPurchaseFailed(const std::string& message);
    static void notifySignInSucceeded(const std::string& playerId);
    static void notifySignInFailed();
    static void notifyMovieFinished();
};

// Answers every question with its empty result and does nothing.
class NullHost : public Host {
public:
    std::string vendorId() override { return {}; }
    std::string bundleVersion() override { return {}; }
    std::string userAgent() override { return {}; }
    std::string sha1OfText(const std::string&) override { return {}; }
    std::string sha256OfFile(const std::string&) override { return {}; }
    std::string externalStoragePath() override { return {}; }
    int64_t externalStorageSpace(const std::string&) override { return 0; }
    bool createExternalFolder(const std::string&) override { return false; }
    void sendTweet(const std::string&) override {}
    void sendLine(const std::string&) override {}
    void sendFacebook(const std::string&) override {}
    void sendMail(const std::string&, const std::string&) override {}
    void setLocalNotification(const std::string&, const std::string&, int) override {}
    void setProductData(const std::vector<std::string>&, const std::string&) override {}
    void purchaseItem(const std::string&) override {}
    bool openUrl(const std::string&) override { return false; }
    void signIn() override {}
    void openLeaderBoard() override {}
    void postLeaderBoard(int) override {}
    void playUrl(const std::string&, bool) override {}
    void playFile(const std::string&, bool, int, int, int, int) override {}
    void showView() override {}
    void showWatchView() override {}
    void record() override {}
    void stopRecording() override {}
    void pause() override {}
    void resume() override {}
    bool storeSecret(const std::string&, const std::string&) override { return false; }
    bool loadSecret(const std::string&, std::string& value) override {
        value.clear();
        return false;
    }
    bool eraseSecret(const std::string&) override { return false; }
};

}  // namespace host
}  // namespace engine
