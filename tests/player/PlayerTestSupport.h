// Shared set-up of the player-state tests: a small master database of known
// rows, the master-data managers loaded from it, a manual clock, a fake host
// that records notifications, and every player store emptied between tests.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <picojson.h>

#include "engine/base/Clock.h"
#include "engine/host/FakeHost.h"

namespace player_test {

// Parses JSON text (test input is always well formed).
picojson::value json(const std::string& text);

// Empties every player store and resets the player model to its initial values.
void resetPlayerState();

// Path of the small master database.
const std::string& masterDbPath();

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    engine::ManualClock m_clock;
    engine::host::FakeHost m_host;
};

}  // namespace player_test
