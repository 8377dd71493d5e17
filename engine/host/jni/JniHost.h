// Host on the device: static methods of the Java activity and its support
// classes, called through JNI, and the native functions the Java side calls
// back (purchase results, game-service sign-in, end of a video).
//
// Every call looks its static method up first; when the virtual machine, the
// class or the method cannot be reached, a line is written to the debug log
// under the tag "GooglePlayForAndroid" and the call gives its empty result
// (empty text, 0, false). Local references made for a call are deleted
// before it returns; a Java exception raised by a call is cleared and gives
// the empty result as well.
#pragma once

#include <jni.h>

#include <string>

#include "engine/host/Host.h"
#include "engine/host/SecretFile.h"

namespace engine {
namespace host {

struct JniMethodInfo {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
    // True when classID is a local reference the caller must delete.
    bool localClass = false;
};

class JniHost : public Host {
public:
    static constexpr const char* kLogTag = "GooglePlayForAndroid";
    static constexpr const char* kMainClass = "jp/co/velmo/zorvane/ZV";
    static constexpr const char* kStorageClass = "com/nimbrook/lib/Storage";
    static constexpr const char* kVideoClass = "com/nimbrook/lib/VideoHelper";
    static constexpr const char* kRecordingClass = "com/nimbrook/lib/KamcordHelper";

    struct ClassNames {
        std::string main = kMainClass;
        std::string storage = kStorageClass;
        std::string video = kVideoClass;
        std::string recording = kRecordingClass;
    };

    JniHost();
    explicit JniHost(ClassNames classes);

    // ---- virtual machine and lookup ----
    // Set by JNI_OnLoad when the library is loaded by Java; tests set it.
    static void setJavaVM(JavaVM* vm);
    static JavaVM* getJavaVM();
    // The calling thread's environment, attaching the thread when needed
    // (it is detached again when the thread ends). Null on failure (logged).
    static JNIEnv* getEnv();
    // Static method of the activity class "jp/co/velmo/zorvane/ZV".
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* methodName, const char* signature);
    static bool getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                    const char* signature);
    // Deletes the class reference of a lookup when it is a local one.
    static void release(JniMethodInfo& info);
    // Keeps global references to the four classes (call where the
    // application's class loader is in effect: JNI_OnLoad, registerNatives).
    static void cacheClasses(JNIEnv* env);
    // Registers the exported native functions with their classes (needed when
    // the code lives in an executable, where symbol lookup cannot find them).
    // True when every one was registered.
    static bool registerNatives(JNIEnv* env);

    // ---- text conversion (real UTF-8 both ways, not modified UTF-8) ----
    static std::string toStdString(JNIEnv* env, jstring text);
    // A new local reference, or null.
    static jstring newString(JNIEnv* env, const std::string& text);

    // Credential file (default: "credentials" in the engine's writable folder,
    // which on the device is private to the application).
    void setSecretFilePath(const std::string& path) { m_secrets.setPath(path); }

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
    // The Java side signs in by itself and reports the player id.
    void signIn() override {}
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
    std::string callString(const std::string& cls, const char* method);
    std::string callStringWithString(const std::string& cls, const char* method, const std::string& argument);
    void callVoid(const std::string& cls, const char* method);
    void callVoidWithString(const std::string& cls, const char* method, const std::string& argument);
    SecretFile& secrets();

    ClassNames m_classes;
    SecretFile m_secrets;
};

}  // namespace host
}  // namespace engine

// Native functions called by the Java side.
extern "C" {
JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_purchaseItemCallbackSucceeded(JNIEnv* env, jobject caller,
                                                                                 jstring purchaseData);
JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_purchaseItemCallbackFailed(JNIEnv* env, jobject caller,
                                                                              jstring message);
JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_setPurchaseInfo(JNIEnv* env, jobject caller, jstring info);
JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_signInGooglePlaySucceeded(JNIEnv* env, jobject caller,
                                                                             jstring playerId);
JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_signInGooglePlayFailed(JNIEnv* env, jobject caller);
JNIEXPORT void JNICALL Java_com_nimbrook_lib_VideoHelper_movieFinish(JNIEnv* env, jobject caller);
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
}
