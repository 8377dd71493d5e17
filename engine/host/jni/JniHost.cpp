/*
 * Forwards the host's calls to static Java methods through JNI and passes Java's callbacks on to
 * Host's notify functions. An outgoing call gets an environment for the current thread, resolves
 * class and method, converts strings to UTF-16, runs the method and clears a Java exception; a
 * failure comes back as an empty, zero or false result. The virtual machine pointer and the class
 * cache are shared by the whole process, and JNI_OnLoad fills both, so it has to run before the
 * first call. Secrets take another path: they go to a file in the writable folder and not to Java.
 */
#include "engine/host/jni/JniHost.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/platform/FileUtils.h"

namespace engine {
namespace host {

namespace {

// Null until setJavaVM runs; getEnv then fails, and so does each call built on it. Atomic because
// any thread may read it.
std::atomic<JavaVM*> g_vm{nullptr};

// Global references to the classes, made where the application's class
// loader is in effect (threads attached from native code only see the
// system class loader).
std::mutex g_classMutex;
// Does not lock by itself: callers must hold g_classMutex. Entries are added but never removed, so
// a jclass copied out under the lock stays valid after the lock is released.
std::map<std::string, jclass>& classCache() {
    static std::map<std::string, jclass> cache;
    return cache;
}

// Detaches a thread that this code attached when the thread ends. The
// process's initial thread is left attached: it ends with the process.
struct AttachedThread {
    // Null means there is nothing to undo: the thread belongs to Java, was attached elsewhere, or
    // is the initial thread.
    JavaVM* vm = nullptr;
    ~AttachedThread() {
        if (vm) vm->DetachCurrentThread();
    }
};
// One instance per thread, so its destructor runs on the very thread that has to detach. JNI
// requires an attached native thread to detach before it exits.
thread_local AttachedThread t_attached;

// On Linux the initial thread is the one whose thread id equals the process id.
bool isInitialThread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

// Clears a pending Java exception; true when there was one.
bool clearException(JNIEnv* env, const char* method) {
    // Most JNI functions must not be called while an exception is pending, so this check has to
    // follow a Java call before anything else uses the environment.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    logTag(JniHost::kLogTag, "Java exception in %s", method);
    return true;
}

// Owns one local reference. A native thread that stays attached does not return to Java, which
// would free its local references, so they have to be deleted one by one. Copying is disabled
// because two owners would delete the same reference twice.
class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject object) : m_env(env), m_object(object) {}
    ~LocalRef() {
        // Null is accepted, so the result of a failed call can be wrapped before it is checked.
        if (m_object) m_env->DeleteLocalRef(m_object);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const { return m_object; }

private:
    JNIEnv* m_env;
    jobject m_object;
};

// Holds a successful lookup and releases its class reference at scope end.
class Lookup {
public:
    Lookup(const std::string& cls, const char* method, const char* signature)
        : m_ok(JniHost::getStaticMethodInfo(m_info, cls.c_str(), method, signature)) {}
    // Also runs after a failed lookup; the info then holds no class and release does nothing.
    ~Lookup() { JniHost::release(m_info); }
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;
    explicit operator bool() const { return m_ok; }
    JNIEnv* env() const { return m_info.env; }
    jclass cls() const { return m_info.classID; }
    jmethodID method() const { return m_info.methodID; }

private:
    // Must stay declared before m_ok: members are initialised in declaration order, and the
    // initialiser of m_ok writes the lookup result into m_info.
    JniMethodInfo m_info;
    bool m_ok;
};

// Decodes standard UTF-8 by hand because JNI's own NewStringUTF expects a modified form, which
// writes characters above U+FFFF differently. Malformed input never fails: each byte that can't be
// used becomes one U+FFFD and decoding resumes at the next byte.
std::vector<jchar> utf8ToUtf16(const std::string& text) {
    std::vector<jchar> out;
    // The byte count is an upper bound for the units: one to three bytes give one unit, four bytes
    // give two.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        // These defaults stand for bytes that can't start a sequence: 0x80 to 0xC1 and 0xF5 to
        // 0xFF.
        uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off by the end of the text is invalid from the start, which keeps the
            // loop below from reading past the end.
            bool valid = i + len <= n;
            // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for
            // three and 0x07 for four.
            uint32_t value = b & (0xFF >> (len + 1));
            for (std::size_t k = 1; valid && k < len; ++k) {
                if ((s[i + k] & 0xC0) != 0x80) {
                    valid = false;
                } else {
                    value = (value << 6) | (s[i + k] & 0x3F);
                }
            }
            // Smallest code point that needs each length, indexed by length, to reject overlong
            // forms. E0 80 80 decodes to 0, below 0x800, so it yields three replacement
            // characters, one per byte.
            static const uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
            // Surrogate values are refused too: ED A0 80 would give 0xD800, which is half of a
            // UTF-16 pair and not a character.
            if (valid && value >= minimum[len] && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                cp = value;
            } else {
                len = 1;  // skip one byte, emit a replacement character
                cp = 0xFFFD;
            }
        }
        i += len;
        // Splits into a surrogate pair. F0 9F 98 80 is U+1F600; less 0x10000 that leaves 0xF600,
        // whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<jchar>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<jchar>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<jchar>(cp));
        }
    }
    return out;
}

}  // namespace

JniHost::JniHost() = default;

JniHost::JniHost(ClassNames classes) : m_classes(std::move(classes)) {}

void JniHost::setJavaVM(JavaVM* vm) { g_vm.store(vm); }

JavaVM* JniHost::getJavaVM() { return g_vm.load(); }

// Asks the virtual machine on each call because an environment is valid only on its own thread and
// must not be stored for another. A thread that is not attached yet gets attached here, and its
// later calls take the JNI_OK path. Returns null on failure.
JNIEnv* JniHost::getEnv() {
    JavaVM* vm = getJavaVM();
    if (!vm) {
        logTag(kLogTag, "Failed to get the JavaVM: none was set");
        return nullptr;
    }
    JNIEnv* env = nullptr;
    jint result = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    if (result == JNI_OK) return env;
    if (result == JNI_EDETACHED) {
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) < 0 || !env) {
            logTag(kLogTag, "Failed to get the environment using AttachCurrentThread()");
            return nullptr;
        }
        // Recorded only after this code attached the thread itself; detaching one that Java owns
        // would break the Java frames running on it.
        if (!isInitialThread()) t_attached.vm = vm;
        return env;
    }
    if (result == JNI_EVERSION) logTag(kLogTag, "JNI interface version 1.4 not supported");
    logTag(kLogTag, "Failed to get the environment using GetEnv()");
    return nullptr;
}

// Looks in the constant main class, not in the class names given to a JniHost object, since a
// static method has no object to read them from.
bool JniHost::getStaticMethodInfo(JniMethodInfo& info, const char* methodName, const char* signature) {
    return getStaticMethodInfo(info, kMainClass, methodName, signature);
}

// Fills the info only when class and method are both found; after a failure it stays reset. On
// success the caller must pass it to release, which Lookup does by itself.
bool JniHost::getStaticMethodInfo(JniMethodInfo& info, const char* className, const char* methodName,
                                  const char* signature) {
    // Overwrites old contents without freeing them, so an info that is used again has to be
    // released first.
    info = JniMethodInfo();
    JNIEnv* env = getEnv();
    if (!env) return false;

    jclass cls = nullptr;
    bool local = false;
    {
        // The lock covers only the map access and is free again before the JNI calls below.
        std::lock_guard<std::mutex> lock(g_classMutex);
        auto it = classCache().find(className);
        if (it != classCache().end()) cls = it->second;
    }
    if (!cls) {
        cls = env->FindClass(className);
        // A failed FindClass leaves an exception pending, which has to go before the environment
        // is used again.
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (!cls) {
            logTag(kLogTag, "Failed to find class of %s", className);
            return false;
        }
        local = true;
    }
    // The signature must match the Java method exactly, return type included; otherwise the result
    // is null with an exception pending.
    jmethodID method = env->GetStaticMethodID(cls, methodName, signature);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (!method) {
        logTag(kLogTag, "Failed to find static method id of %s", methodName);
        if (local) env->DeleteLocalRef(cls);
        return false;
    }
    info.env = env;
    info.classID = cls;
    info.methodID = method;
    // Tells release whether the class reference belongs to this lookup. A cached class is a global
    // reference shared by all threads and must not be deleted.
    info.localClass = local;
    return true;
}

// Can be called twice: the class is nulled the first time, so the second call deletes nothing.
void JniHost::release(JniMethodInfo& info) {
    if (info.env && info.classID && info.localClass) info.env->DeleteLocalRef(info.classID);
    info.classID = nullptr;
    info.localClass = false;
}

// Must run on a thread that sees the application's classes, as in JNI_OnLoad. Names already cached
// are skipped, so calling it again is harmless, and a class that was not found is tried again
// then.
void JniHost::cacheClasses(JNIEnv* env) {
    if (!env) return;
    const char* names[] = {kMainClass, kStorageClass, kVideoClass, kRecordingClass};
    std::lock_guard<std::mutex> lock(g_classMutex);
    for (const char* name : names) {
        if (classCache().count(name)) continue;
        jclass local = env->FindClass(name);
        if (env->ExceptionCheck()) env->ExceptionClear();
        if (!local) continue;
        // A local reference ends with the native call and works on one thread only; the global one
        // lasts and can be used from any thread.
        auto global = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (global) classCache()[name] = global;
    }
}

// Binds the callbacks at the end of the code to their Java declarations. A failure does not stop
// the loop, so the rest are still bound, and the result is true only when every entry succeeded.
bool JniHost::registerNatives(JNIEnv* env) {
    if (!env) return false;
    cacheClasses(env);
    struct Entry {
        const char* cls;
        JNINativeMethod method;
    };
    // The casts make the literals fit JNI headers that declare these fields as plain char
    // pointers.
    const Entry entries[] = {
        {kMainClass,
         {const_cast<char*>("purchaseItemCallbackSucceeded"), const_cast<char*>("(Ljava/lang/String;)V"),
          reinterpret_cast<void*>(&Java_jp_co_velmo_zorvane_ZV_purchaseItemCallbackSucceeded)}},
        {kMainClass,
         {const_cast<char*>("purchaseItemCallbackFailed"), const_cast<char*>("(Ljava/lang/String;)V"),
          reinterpret_cast<void*>(&Java_jp_co_velmo_zorvane_ZV_purchaseItemCallbackFailed)}},
        {kMainClass,
         {const_cast<char*>("setPurchaseInfo"), const_cast<char*>("(Ljava/lang/String;)V"),
          reinterpret_cast<void*>(&Java_jp_co_velmo_zorvane_ZV_setPurchaseInfo)}},
        {kMainClass,
         {const_cast<char*>("signInGooglePlaySucceeded"), const_cast<char*>("(Ljava/lang/String;)V"),
          reinterpret_cast<void*>(&Java_jp_co_velmo_zorvane_ZV_signInGooglePlaySucceeded)}},
        {kMainClass,
         {const_cast<char*>("signInGooglePlayFailed"), const_cast<char*>("()V"),
          reinterpret_cast<void*>(&Java_jp_co_velmo_zorvane_ZV_signInGooglePlayFailed)}},
        {kVideoClass,
         {const_cast<char*>("movieFinish"), const_cast<char*>("()V"),
          reinterpret_cast<void*>(&Java_com_nimbrook_lib_VideoHelper_movieFinish)}},
    };
    bool all = true;
    for (const Entry& entry : entries) {
        jclass cls = nullptr;
        bool local = false;
        {
            std::lock_guard<std::mutex> lock(g_classMutex);
            auto it = classCache().find(entry.cls);
            if (it != classCache().end()) cls = it->second;
        }
        if (!cls) {
            cls = env->FindClass(entry.cls);
            if (env->ExceptionCheck()) env->ExceptionClear();
            local = true;
        }
        if (!cls) {
            logTag(kLogTag, "Failed to find class of %s", entry.cls);
            all = false;
            continue;
        }
        // Registers one method per call, so a method missing on the Java side does not hold back
        // the others of its class.
        if (env->RegisterNatives(cls, &entry.method, 1) != JNI_OK) {
            if (env->ExceptionCheck()) env->ExceptionClear();
            logTag(kLogTag, "Failed to register native method %s", entry.method.name);
            all = false;
        }
        if (local) env->DeleteLocalRef(cls);
    }
    return all;
}

// Copies the UTF-16 units and encodes them as standard UTF-8, the reverse of newString. Null, an
// empty string and a failed copy all give an empty result, so callers can't tell them apart.
std::string JniHost::toStdString(JNIEnv* env, jstring text) {
    std::string out;
    if (!env || !text) return out;
    jsize length = env->GetStringLength(text);
    if (length <= 0) return out;
    std::vector<jchar> units(static_cast<std::size_t>(length));
    env->GetStringRegion(text, 0, length, units.data());
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return {};
    }
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        uint32_t unit = units[i];
        // Joins a surrogate pair: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600. The
        // index test comes first so that a high half at the very end is not paired with a unit
        // past it.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            uint32_t cp = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            appendUtf8(out, cp);
            // The low half is already used up; without this step it would come out again as an
            // unpaired surrogate.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            appendUtf8(out, 0xFFFD);  // unpaired surrogate
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// Returns a local reference that the caller must delete; the calls below wrap it in LocalRef. A
// failure gives null, with its exception cleared so that the Java call that follows may still be
// made.
jstring JniHost::newString(JNIEnv* env, const std::string& text) {
    if (!env) return nullptr;
    std::vector<jchar> units = utf8ToUtf16(text);
    jstring result = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return nullptr;
    }
    return result;
}

// ---- calls ----

std::string JniHost::callString(const std::string& cls, const char* method) {
    // The signature means no arguments and a String result. A missing method, an exception and a
    // null result all come back as an empty string.
    Lookup call(cls, method, "()Ljava/lang/String;");
    if (!call) return {};
    LocalRef result(call.env(), call.env()->CallStaticObjectMethod(call.cls(), call.method()));
    if (clearException(call.env(), method)) return {};
    return toStdString(call.env(), static_cast<jstring>(result.get()));
}

std::string JniHost::callStringWithString(const std::string& cls, const char* method, const std::string& argument) {
    Lookup call(cls, method, "(Ljava/lang/String;)Ljava/lang/String;");
    if (!call) return {};
    // Has to live until the Java call returns, so it is a named object.
    LocalRef arg(call.env(), newString(call.env(), argument));
    LocalRef result(call.env(), call.env()->CallStaticObjectMethod(call.cls(), call.method(), arg.get()));
    if (clearException(call.env(), method)) return {};
    return toStdString(call.env(), static_cast<jstring>(result.get()));
}

// Has no result to report a failure with: a missing class or method and a Java exception are
// logged and the call ends.
void JniHost::callVoid(const std::string& cls, const char* method) {
    Lookup call(cls, method, "()V");
    if (!call) return;
    call.env()->CallStaticVoidMethod(call.cls(), call.method());
    clearException(call.env(), method);
}

void JniHost::callVoidWithString(const std::string& cls, const char* method, const std::string& argument) {
    Lookup call(cls, method, "(Ljava/lang/String;)V");
    if (!call) return;
    LocalRef arg(call.env(), newString(call.env(), argument));
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), arg.get());
    clearException(call.env(), method);
}

std::string JniHost::vendorId() { return callString(m_classes.main, "getVendorID"); }

std::string JniHost::bundleVersion() { return callString(m_classes.main, "getBundleVersion"); }

std::string JniHost::userAgent() { return callString(m_classes.main, "getUserAgent"); }

std::string JniHost::sha1OfText(const std::string& text) {
    return callStringWithString(m_classes.main, "getSHA1String", text);
}

std::string JniHost::sha256OfFile(const std::string& path) {
    return callStringWithString(m_classes.main, "getSHA256WithFile", path);
}

std::string JniHost::externalStoragePath() { return callString(m_classes.storage, "getExternalStoragePath"); }

// Zero stands for a failed call as well as for no space, so the caller can't tell the two apart.
int64_t JniHost::externalStorageSpace(const std::string& path) {
    Lookup call(m_classes.storage, "getExternalStorageSpace", "(Ljava/lang/String;)J");
    if (!call) return 0;
    LocalRef arg(call.env(), newString(call.env(), path));
    jlong space = call.env()->CallStaticLongMethod(call.cls(), call.method(), arg.get());
    if (clearException(call.env(), "getExternalStorageSpace")) return 0;
    return static_cast<int64_t>(space);
}

bool JniHost::createExternalFolder(const std::string& path) {
    Lookup call(m_classes.storage, "createExternalFolder", "(Ljava/lang/String;)Z");
    if (!call) return false;
    LocalRef arg(call.env(), newString(call.env(), path));
    jboolean made = call.env()->CallStaticBooleanMethod(call.cls(), call.method(), arg.get());
    if (clearException(call.env(), "createExternalFolder")) return false;
    return made == JNI_TRUE;
}

void JniHost::sendTweet(const std::string& text) { callVoidWithString(m_classes.main, "sendTweet", text); }

void JniHost::sendLine(const std::string& text) { callVoidWithString(m_classes.main, "sendLine", text); }

void JniHost::sendFacebook(const std::string& text) { callVoidWithString(m_classes.main, "sendFacebook", text); }

void JniHost::sendMail(const std::string& subject, const std::string& body) {
    Lookup call(m_classes.main, "sendMail", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!call) return;
    LocalRef a(call.env(), newString(call.env(), subject));
    LocalRef b(call.env(), newString(call.env(), body));
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), a.get(), b.get());
    clearException(call.env(), "sendMail");
}

void JniHost::setLocalNotification(const std::string& text, const std::string& key, int delaySeconds) {
    Lookup call(m_classes.main, "setLocalNotification", "(Ljava/lang/String;Ljava/lang/String;I)V");
    if (!call) return;
    LocalRef a(call.env(), newString(call.env(), text));
    LocalRef b(call.env(), newString(call.env(), key));
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), a.get(), b.get(), static_cast<jint>(delaySeconds));
    clearException(call.env(), "setLocalNotification");
}

// Builds a Java String array from the ids. Any failure on the way ends the method before the Java
// call, so Java does not get an array whose filling was broken off.
void JniHost::setProductData(const std::vector<std::string>& productIds, const std::string& playerId) {
    Lookup call(m_classes.main, "setProductData", "([Ljava/lang/String;Ljava/lang/String;)V");
    if (!call) return;
    JNIEnv* env = call.env();
    // String comes from the system class loader, so this lookup works on any attached thread and
    // needs no cache.
    LocalRef stringClass(env, env->FindClass("java/lang/String"));
    if (clearException(env, "setProductData") || !stringClass.get()) return;
    LocalRef array(env, env->NewObjectArray(static_cast<jsize>(productIds.size()),
                                            static_cast<jclass>(stringClass.get()), nullptr));
    if (clearException(env, "setProductData") || !array.get()) return;
    for (std::size_t i = 0; i < productIds.size(); ++i) {
        // Released at the end of each turn, since the array keeps its own reference. Otherwise a
        // long list would pile up local references until the method returned.
        LocalRef item(env, newString(env, productIds[i]));
        env->SetObjectArrayElement(static_cast<jobjectArray>(array.get()), static_cast<jsize>(i), item.get());
        if (clearException(env, "setProductData")) return;
    }
    LocalRef player(env, newString(env, playerId));
    env->CallStaticVoidMethod(call.cls(), call.method(), array.get(), player.get());
    clearException(env, "setProductData");
}

void JniHost::purchaseItem(const std::string& productId) {
    callVoidWithString(m_classes.main, "purchaseItem", productId);
}

// False covers a failed lookup and a Java exception as well as a refusal by the Java method.
bool JniHost::openUrl(const std::string& url) {
    Lookup call(m_classes.main, "openUrl", "(Ljava/lang/String;)Z");
    if (!call) return false;
    LocalRef arg(call.env(), newString(call.env(), url));
    jboolean opened = call.env()->CallStaticBooleanMethod(call.cls(), call.method(), arg.get());
    if (clearException(call.env(), "openUrl")) return false;
    return opened == JNI_TRUE;
}

void JniHost::openLeaderBoard() { callVoid(m_classes.main, "openLeaderBoard"); }

void JniHost::postLeaderBoard(int score) {
    Lookup call(m_classes.main, "postLeaderBoard", "(I)V");
    if (!call) return;
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), static_cast<jint>(score));
    clearException(call.env(), "postLeaderBoard");
}

// Shares the Java name "play" with playFile; the signature alone picks the overload, so a changed
// argument list needs a changed signature string.
void JniHost::playUrl(const std::string& url, bool flag) {
    Lookup call(m_classes.video, "play", "(Ljava/lang/String;Z)V");
    if (!call) return;
    LocalRef arg(call.env(), newString(call.env(), url));
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), arg.get(), static_cast<jboolean>(flag));
    clearException(call.env(), "play");
}

void JniHost::playFile(const std::string& path, bool flag, int x, int y, int width, int height) {
    Lookup call(m_classes.video, "play", "(Ljava/lang/String;ZIIII)V");
    if (!call) return;
    LocalRef arg(call.env(), newString(call.env(), path));
    call.env()->CallStaticVoidMethod(call.cls(), call.method(), arg.get(), static_cast<jboolean>(flag),
                                     static_cast<jint>(x), static_cast<jint>(y), static_cast<jint>(width),
                                     static_cast<jint>(height));
    clearException(call.env(), "play");
}

// This and the following recording calls find their Java method by the exact string. One without a
// match is logged and does nothing, so a rename has to be made on both sides.
void JniHost::showView() { callVoid(m_classes.recording, "ShowView"); }
void JniHost::showWatchView() { callVoid(m_classes.recording, "ShowWatchView"); }
void JniHost::record() { callVoid(m_classes.recording, "Recoding"); }
void JniHost::stopRecording() { callVoid(m_classes.recording, "StopRecording"); }
void JniHost::pause() { callVoid(m_classes.recording, "Pause"); }
void JniHost::resume() { callVoid(m_classes.recording, "Resume"); }

// Sets the path on first use, which puts off the question for the writable folder until a secret
// is needed. The file name is appended without a separator, so the folder path has to end with
// one. All access to m_secrets should go through here, or the path may still be empty.
SecretFile& JniHost::secrets() {
    if (m_secrets.path().empty()) {
        m_secrets.setPath(FileUtils::getInstance()->getWritablePath() + "credentials");
    }
    return m_secrets;
}

bool JniHost::storeSecret(const std::string& key, const std::string& value) { return secrets().store(key, value); }

bool JniHost::loadSecret(const std::string& key, std::string& value) { return secrets().load(key, value); }

bool JniHost::eraseSecret(const std::string& key) { return secrets().erase(key); }

}  // namespace host
}  // namespace engine

// ---- native functions called by the Java side ----

using engine::host::Host;
using engine::host::JniHost;

extern "C" {

// The exported name encodes the Java package, class and method, which lets the virtual machine
// find the function; renaming either side breaks the link. It runs on the thread Java calls from,
// and a null argument reaches Host as an empty string.
JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_purchaseItemCallbackSucceeded(JNIEnv* env, jobject,
                                                                                 jstring purchaseData) {
    Host::notifyPurchaseSucceeded(JniHost::toStdString(env, purchaseData));
}

JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_purchaseItemCallbackFailed(JNIEnv* env, jobject,
                                                                              jstring message) {
    Host::notifyPurchaseFailed(JniHost::toStdString(env, message));
}

JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_setPurchaseInfo(JNIEnv* env, jobject, jstring info) {
    // Read and discarded: nothing uses the purchase info.
    (void)JniHost::toStdString(env, info);
}

JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_signInGooglePlaySucceeded(JNIEnv* env, jobject,
                                                                             jstring playerId) {
    engine::logTag(JniHost::kLogTag, "signInGooglePlay Succeeded");
    Host::notifySignInSucceeded(JniHost::toStdString(env, playerId));
}

JNIEXPORT void JNICALL Java_jp_co_velmo_zorvane_ZV_signInGooglePlayFailed(JNIEnv*, jobject) {
    engine::logTag(JniHost::kLogTag, "signInGooglePlay Failed");
    Host::notifySignInFailed();
}

// Carries no data, so Host learns only that a movie ended and not which one.
JNIEXPORT void JNICALL Java_com_nimbrook_lib_VideoHelper_movieFinish(JNIEnv*, jobject) {
    Host::notifyMovieFinished();
}

// Run by the virtual machine while it loads the library, at a point where the application's class
// loader is in effect, which cacheClasses depends on.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JniHost::setJavaVM(vm);
    JNIEnv* env = nullptr;
    // Without an environment the library still loads; classes are then looked up on each call,
    // which fails for application classes on threads attached from native code.
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK && env) {
        JniHost::cacheClasses(env);
    }
    // Names the JNI version the library needs, the same one that getEnv asks for; the virtual
    // machine refuses to load a library whose version it does not support.
    return JNI_VERSION_1_4;
}

}  // extern "C"
