// Shared set-up of the fuzz targets that run game code: a scripted host, a
// fixed clock, and the writable folder, the content folder and the settings
// file in a private temporary folder made once per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/Clock.h"
#include "engine/host/FakeHost.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace fuzzsupport {

struct Environment {
    engine::host::FakeHost host;
    engine::ManualClock clock;
    std::string root;  // ends with '/'

    Environment() {
        char pattern[] = "/tmp/robolane-fuzz-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        root = std::string(made ? made : "/tmp") + "/";
        engine::host::Host::setCurrent(&host);
        clock.set(1798243200);  // 2026-12-26 00:00:00 UTC
        engine::Clock::setCurrent(&clock);
        engine::FileUtils::getInstance()->setWritablePath(root + "writable/");
        engine::FileUtils::getInstance()->getWritablePath();  // made now
        engine::UserDefault::getInstance()->setFilePath(root + "writable/UserDefault.json");
    }
};

// The one environment of the process; its folder goes when the process ends.
inline Environment& environment() {
    static Environment* e = [] {
        auto* made = new Environment();  // never destroyed: singletons outlive it
        static std::string folder = made->root;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return made;
    }();
    return *e;
}

}  // namespace fuzzsupport
