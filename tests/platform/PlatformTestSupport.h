// Shared set-up of the platform tests: a fake host, a settings store in a
// temporary folder and a manual clock, restored after each case.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/Clock.h"
#include "engine/host/FakeHost.h"
#include "engine/platform/UserDefault.h"

namespace platformtest {

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<engine::host::FakeHost>();
        engine::host::Host::setCurrent(host.get());
        settingsDir = host->storagePath + "settings/";
        std::filesystem::create_directories(settingsDir);
        engine::UserDefault::getInstance()->setFilePath(settingsDir + "UserDefault.json");
        engine::Clock::setCurrent(&clock);
    }
    void TearDown() override {
        engine::Clock::setCurrent(nullptr);
        engine::UserDefault::getInstance()->setFilePath(std::string());
        engine::host::Host::setCurrent(nullptr);
        host.reset();
    }
    engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

    std::unique_ptr<engine::host::FakeHost> host;
    std::string settingsDir;
    engine::ManualClock clock;
};

// Runs the test body with the local time zone set to UTC.
class UtcZone {
public:
    UtcZone() {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (m_hadOld) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

}  // namespace platformtest
