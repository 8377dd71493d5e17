// Shared set-up of the master-data tests: a private download folder holding a
// copy of the fixture database, small databases of the same schema built from
// SQL text, and reloading of the start-up managers.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/base/Clock.h"
#include "engine/base/Ref.h"

namespace masterdata_test {

// The running test's own folder (the process's outside a test; ends with '/').
std::string runDir();
// The download root the service was started with (ends with '/').
const std::string& downloadRoot();
// Path of the live database inside the download root.
std::string liveDbPath();

// Builds <runDir>/<name>.db from the schema plus the given rows; answers its path.
std::string buildDb(const std::string& name, const std::string& rowsSql);
// Builds <runDir>/<name>.db from the given SQL alone (no schema).
std::string buildRawDb(const std::string& name, const std::string& sql);
// Points the service at a database file.
void useDb(const std::string& path);
// Points the service back at the copy of the fixture.
void useFixture();
// Runs every start-up load in the start-up order against the current database.
void loadAllManagers();

// Seconds since the epoch of a Japan-time text "YYYY-MM-DD hh:mm:ss".
std::time_t japanTime(const char* text);

// Base fixture: the fixture database, the managers loaded, a manual clock,
// and the autorelease pool drained after each test.
class MasterDataTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    engine::ManualClock m_clock;
};

}  // namespace masterdata_test
