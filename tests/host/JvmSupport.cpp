/*
 * Starts one Java virtual machine on first use and gives the tests small helpers to drive the
 * fixture classes in it. The shared state is built once by vm() or whyNot(); env() then finds or
 * creates the calling thread's JNI environment. The other public helpers begin with env() and do
 * nothing when there is no machine. They look up a class and a static member, convert texts with
 * JniHost's string functions, call into Java, turn a thrown exception into a test failure and
 * delete their local references.
 */
#include "JvmSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/host/jni/JniHost.h"

// The JVM handles SIGSEGV itself and keeps memory until the process ends.
// These defaults apply when the program runs under the sanitizers; options
// given in ASAN_OPTIONS still win.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
    // The sanitizer runtime looks this function up by name during start-up. Nothing in the program
    // calls it, so the attributes keep it from being dropped or hidden.
    return "handle_segv=0:allow_user_segv_handler=1:detect_leaks=0";
}
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    // Matters when leak detection is switched back on through the environment: leaks with one of
    // these libraries in their stack are then not reported.
    return "leak:libjvm.so\nleak:libjli.so\nleak:libjava.so\n";
}

namespace jvmtest {

namespace {

// The two fields are not exclusive: if only the registration of the natives fails, vm is set and
// error is filled as well.
struct Shared {
    JavaVM* vm = nullptr;
    std::string error;
};

Shared& shared() {
    // A local static is initialised once, even with several threads arriving together. A failed
    // start is kept too, so later calls return the same error instead of trying again.
    static Shared state = [] {
        Shared s;
        std::string classPath = std::string("-Djava.class.path=") + ROBOLANE_JAVA_CLASS_DIR;
        // The options below store raw pointers into these strings, so the list has to be complete
        // before the loop and stay alive until the machine is created. -Xcheck:jni makes the
        // machine check JNI calls for misuse, and -Xrs reduces its use of signals.
        std::vector<std::string> texts = {classPath, "-Xcheck:jni", "-Xrs", "-Xmx64m", "-XX:+UseSerialGC",
                                          "-XX:TieredStopAtLevel=1", "-Xshare:auto"};
        std::vector<JavaVMOption> options(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            options[i].optionString = const_cast<char*>(texts[i].c_str());
            options[i].extraInfo = nullptr;
        }
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_8;
        args.nOptions = static_cast<jint>(options.size());
        args.options = options.data();
        // An unknown option makes the start fail instead of being silently ignored.
        args.ignoreUnrecognized = JNI_FALSE;
        JNIEnv* env = nullptr;
        jint result = JNI_CreateJavaVM(&s.vm, reinterpret_cast<void**>(&env), &args);
        if (result != JNI_OK || !s.vm) {
            s.vm = nullptr;
            s.error = "the Java virtual machine could not be started (JNI_CreateJavaVM " + std::to_string(result) + ")";
            return s;
        }
        // JniHost gets the machine before the natives are registered, so it is already in place
        // when Java first calls one.
        engine::host::JniHost::setJavaVM(s.vm);
        if (!engine::host::JniHost::registerNatives(env)) {
            s.error = "the native functions could not be registered";
        }
        return s;
    }();
    return state;
}

// Prints and clears a failed lookup's exception and returns null, because a pending exception
// would forbid the caller's next JNI calls.
jclass findClass(JNIEnv* e, const char* name) {
    jclass cls = e->FindClass(name);
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
    }
    return cls;
}

// Marks the test as failed but lets the helper continue, so its references are still deleted. It
// sees only an exception pending on the calling thread.
void check(JNIEnv* e, const char* what) {
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        ADD_FAILURE() << "Java exception in " << what;
    }
}

}  // namespace

JavaVM* vm() { return shared().vm; }

const std::string& whyNot() { return shared().error; }

// Attaches a thread the machine does not know yet and leaves it attached, so later calls on that
// thread take the short way through GetEnv.
JNIEnv* env() {
    JavaVM* machine = vm();
    if (!machine) return nullptr;
    JNIEnv* e = nullptr;
    if (machine->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_4) != JNI_OK) {
        machine->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr);
    }
    return e;
}

std::string takeCalls() {
    JNIEnv* e = env();
    // Without a machine the result is empty, the same as when no calls were recorded.
    if (!e) return {};
    jclass cls = findClass(e, "jp/co/velmo/zorvane/ZV");
    jmethodID method = e->GetStaticMethodID(cls, "takeCalls", "()Ljava/lang/String;");
    auto text = static_cast<jstring>(e->CallStaticObjectMethod(cls, method));
    check(e, "takeCalls");
    std::string result = engine::host::JniHost::toStdString(e, text);
    // An attached native thread has no returning Java frame to free its local references, so they
    // would pile up from test to test.
    e->DeleteLocalRef(text);
    e->DeleteLocalRef(cls);
    return result;
}

void reset() {
    JNIEnv* e = env();
    if (!e) return;
    jclass cls = findClass(e, "jp/co/velmo/zorvane/ZV");
    jmethodID method = e->GetStaticMethodID(cls, "reset", "()V");
    e->CallStaticVoidMethod(cls, method);
    check(e, "reset");
    e->DeleteLocalRef(cls);
}

void fire(const char* which, const std::string& argument, bool onThread) {
    JNIEnv* e = env();
    if (!e) return;
    jclass cls = findClass(e, "jp/co/velmo/zorvane/ZV");
    jmethodID method = e->GetStaticMethodID(cls, "fire", "(Ljava/lang/String;Ljava/lang/String;Z)V");
    jstring a = engine::host::JniHost::newString(e, which);
    jstring b = engine::host::JniHost::newString(e, argument);
    // The arguments pass through C varargs, where the compiler cannot compare them with the
    // signature string. Their number, order and types have to match it by hand.
    e->CallStaticVoidMethod(cls, method, a, b, static_cast<jboolean>(onThread));
    check(e, which);
    e->DeleteLocalRef(a);
    e->DeleteLocalRef(b);
    e->DeleteLocalRef(cls);
}

void fireMovieFinish(bool onThread) {
    JNIEnv* e = env();
    if (!e) return;
    jclass cls = findClass(e, "com/nimbrook/lib/VideoHelper");
    jmethodID method = e->GetStaticMethodID(cls, "fireMovieFinish", "(Z)V");
    e->CallStaticVoidMethod(cls, method, static_cast<jboolean>(onThread));
    check(e, "fireMovieFinish");
    e->DeleteLocalRef(cls);
}

void setStaticBoolean(const char* className, const char* field, bool value) {
    JNIEnv* e = env();
    if (!e) return;
    jclass cls = findClass(e, className);
    // "Z" is JNI's code for a boolean field; a different type in Java would make the lookup fail.
    jfieldID id = e->GetStaticFieldID(cls, field, "Z");
    e->SetStaticBooleanField(cls, id, static_cast<jboolean>(value));
    check(e, field);
    e->DeleteLocalRef(cls);
}

void setStaticString(const char* className, const char* field, const std::string& value) {
    JNIEnv* e = env();
    if (!e) return;
    jclass cls = findClass(e, className);
    jfieldID id = e->GetStaticFieldID(cls, field, "Ljava/lang/String;");
    jstring text = engine::host::JniHost::newString(e, value);
    e->SetStaticObjectField(cls, id, text);
    check(e, field);
    // The static field now holds its own reference, so the string survives the deletion of this
    // local one.
    e->DeleteLocalRef(text);
    e->DeleteLocalRef(cls);
}

}  // namespace jvmtest
