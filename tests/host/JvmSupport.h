// One Java virtual machine for the whole test program, started through the
// invocation API with the fixture classes on its class path.
#pragma once

#include <jni.h>

#include <string>

namespace jvmtest {

// The shared virtual machine (started on first use), or null when it could
// not be started; whyNot() then tells why.
JavaVM* vm();
const std::string& whyNot();
JNIEnv* env();

// Calls recorded by the fixture classes since the last take, one per line.
std::string takeCalls();
// Clears the record and the fixture's switches.
void reset();
// Runs ZV.fire(which, argument, onThread): one exported native, called on the
// Java side on this thread or on a new Java thread that is joined.
void fire(const char* which, const std::string& argument, bool onThread);
void fireMovieFinish(bool onThread);
void setStaticBoolean(const char* cls, const char* field, bool value);
void setStaticString(const char* cls, const char* field, const std::string& value);

}  // namespace jvmtest

// Skips the test when no virtual machine is available.
#define REQUIRE_JVM()                                                         \
    do {                                                                      \
        if (!::jvmtest::vm()) GTEST_SKIP() << ::jvmtest::whyNot();            \
    } while (0)
