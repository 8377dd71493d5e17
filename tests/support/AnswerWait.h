// Tests that talk to a server (the local game server over HTTP, or its rules
// in-process behind a test back end) advance by frames and answers, never by
// the time the server or the worker thread took: before each frame the test
// waits until every answer on its way has arrived, so the frame hands it over.
// Answers a test holds back on purpose (a server's hold switch) are not
// waited for; the test releases them at the moment it chooses. Archives being
// unpacked on a worker thread are waited for the same way: their results are
// queued for the next frame when the wait ends.
//
// The long bound below only stops a test that would otherwise hang for good
// (a server that never answers); on a working machine no outcome depends on
// it, however loaded the machine is.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

#include "engine/network/HttpClient.h"
#include "engine/platform/ZipUtils.h"

namespace testsupport {

// Blocks until every request sent and not yet handed over has its answer
// waiting for the main thread, except the `held()` ones the test holds back,
// and no archive is being unpacked. False only when the hang bound passed.
inline bool waitForAnswers(const std::function<std::size_t()>& held = nullptr) {
    engine::network::HttpClient* client = engine::network::HttpClient::getInstance();
    const auto hangBound = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (;;) {
        std::size_t pending = client->pendingCount();
        std::size_t heldBack = held ? held() : 0;
        std::size_t wanted = pending > heldBack ? pending - heldBack : 0;
        bool answered = wanted == 0 || client->readyCount() >= wanted || client->waitForReady(wanted, 5);
        bool unpacked = engine::waitForUnzipWorkers(answered ? 5 : 0);
        if (answered && unpacked) return true;
        if (std::chrono::steady_clock::now() > hangBound) return false;
    }
}

}  // namespace testsupport
