// The process-wide HTTP client: one worker thread performs transfers one at a
// time in the order sent; finished answers are handed to the main thread one
// per frame (a timer on the director's scheduler), where the request's
// (target, selector) runs. Targets are held weakly: an answer whose target is
// gone is dropped.
//
// File downloads (request type DOWNLOAD) write straight into the file named by
// the request data, keep a progress value the main thread may read at any
// time, and are aborted when no byte arrives for the stall limit (measured on
// a steady clock).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/base/Ref.h"
#include "engine/network/HttpBackend.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

namespace engine {
namespace network {

class HttpClient : public Ref {
public:
    static HttpClient* getInstance();

    // Queues the request (retained until its answer has been handed over).
    void send(HttpRequest* request);

    void setTimeoutForConnect(int seconds) { m_connectTimeout = seconds; }
    int getTimeoutForConnect() const { return m_connectTimeout; }
    // Whole-transfer limit of ordinary requests (downloads have none).
    void setTimeoutForRead(int seconds) { m_totalTimeout = seconds; }
    int getTimeoutForRead() const { return m_totalTimeout; }
    // A download that received bytes is aborted after this long without growth.
    void setDownloadStallLimitMs(int64_t ms) { m_stallLimitMs = ms; }
    int64_t getDownloadStallLimitMs() const { return m_stallLimitMs; }
    // A download that has received nothing at all is aborted after this long.
    void setDownloadFirstByteLimitMs(int64_t ms) { m_firstByteLimitMs = ms; }
    int64_t getDownloadFirstByteLimitMs() const { return m_firstByteLimitMs; }
    void setVerifyPeer(bool verify) { m_verifyPeer = verify; }

    // 0..1 of the running (or last) download.
    float getProgressOfDownload() const { return m_progress.load(); }
    // Restarts the stall clock of the running download.
    void setDownloadTimerAfterInterruption();

    // Null restores the libcurl back end. Only while nothing is pending.
    void setBackend(std::shared_ptr<HttpBackend> backend);

    // Hands one finished answer to its target (the scheduler calls this every frame).
    void dispatchResponseCallbacks(float dt = 0.0f);

    // Requests sent whose answers have not been handed over yet.
    std::size_t pendingCount() const;
    // Finished answers waiting for the main thread.
    std::size_t readyCount() const;
    // Blocks until at least `count` answers wait for the main thread (tests,
    // tools); false on time-out.
    bool waitForReady(std::size_t count, int timeoutMs) const;
    // Drops every queued and finished request without calling anyone (tests).
    void discardPending();

private:
    HttpClient();
    ~HttpClient() override;

    struct Job {
        HttpRequest* request = nullptr;
        HttpResponse* response = nullptr;
    };
    class Progress;

    void ensureWorker();
    void ensureScheduled();
    void workerLoop();
    void perform(Job& job);

    std::atomic<int> m_connectTimeout{30};
    std::atomic<int> m_totalTimeout{60};
    std::atomic<int64_t> m_stallLimitMs{25000};
    std::atomic<int64_t> m_firstByteLimitMs{60000};
    std::atomic<bool> m_verifyPeer{true};

    std::atomic<float> m_progress{0.0f};
    std::atomic<int64_t> m_lastBytes{0};
    std::atomic<int64_t> m_lastGrowthMs{0};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    mutable std::condition_variable m_readyChanged;
    std::deque<Job> m_queue;   // waiting for the worker
    std::deque<Job> m_ready;   // finished, waiting for the main thread
    bool m_busy = false;       // the worker holds a job
    bool m_stop = false;
    std::thread m_worker;
    std::shared_ptr<HttpBackend> m_backend;
};

}  // namespace network
}  // namespace engine
