/*
 * Queues HTTP requests, runs them one at a time on a worker thread and hands the results back
 * through the scheduler. A job moves from m_queue to the worker and then to m_ready, from where
 * dispatchResponseCallbacks takes it and calls the request's target. m_mutex guards both queues,
 * the busy and stop flags and the back end; the download counters and settings are read and
 * written without it. The worker does not retain or release anything: send takes the references,
 * and dispatching or discarding gives them back.
 */
#include "engine/network/HttpClient.h"

#include <chrono>
#include <cstdio>

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {
namespace network {

namespace {
// The steady clock does not jump when the device's time is changed, so idle times stay correct.
int64_t steadyNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The stall rule of file downloads, on the worker thread.
class HttpClient::Progress : public TransferProgress {
public:
    // Starts the first-byte clock and clears what the previous download left behind.
    explicit Progress(HttpClient& client) : m_client(client) {
        m_client.m_lastBytes = 0;
        m_client.m_lastGrowthMs = steadyNowMs();
        m_client.m_progress = 0.0f;
    }
    bool onProgress(int64_t total, int64_t received) override {
        int64_t now = steadyNowMs();
        int64_t last = m_client.m_lastBytes.load();
        if (received > last) {
            m_client.m_lastBytes = received;
            m_client.m_lastGrowthMs = now;
            // With an unknown length (total 0) the progress value stays where it is, which also
            // avoids a division by zero.
            if (total > 0) m_client.m_progress = static_cast<float>(static_cast<double>(received) / total);
            return true;
        }
        int64_t idle = now - m_client.m_lastGrowthMs.load();
        // Until the first byte arrives the first-byte limit applies, afterwards the stall limit.
        // With a limit of 30000 and the last growth at 1000, a call at 31500 finds 30500 idle and
        // aborts. A limit of 0 or less switches the rule off.
        int64_t limit = last > 0 ? m_client.m_stallLimitMs.load() : m_client.m_firstByteLimitMs.load();
        if (limit > 0 && idle > limit) {
            stalled = true;
            return false;
        }
        return true;
    }
    bool stalled = false;

private:
    HttpClient& m_client;
};

HttpClient* HttpClient::getInstance() {
    // Never destroyed: the worker may still be in a transfer at exit.
    static HttpClient* instance = new HttpClient();
    return instance;
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so the worker cannot miss it between testing its condition and going
        // to sleep. The join then waits for a running transfer to end.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void HttpClient::setBackend(std::shared_ptr<HttpBackend> backend) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_backend = std::move(backend);
}

// Called with m_mutex held. The thread starts with the first request, and its loop waits for that
// lock before it looks at the queue.
void HttpClient::ensureWorker() {
    if (m_worker.joinable()) return;
    m_worker = std::thread([this] { workerLoop(); });
}

void HttpClient::ensureScheduled() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    SEL_SCHEDULE sel = schedule_selector(&HttpClient::dispatchResponseCallbacks);
    // Registered once, however many requests are sent.
    if (!scheduler->isScheduled(sel, this)) scheduler->scheduleSelector(sel, this, 0.0f, false);
}

void HttpClient::send(HttpRequest* request) {
    if (!request) return;
    Job job;
    job.request = request;
    // This reference lasts until the callback has run or the job is discarded, so the caller may
    // release its own right after send.
    request->retain();
    job.response = new HttpResponse(request);  // made here: reference counts stay on the main thread
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(job);
        ensureWorker();
    }
    m_wake.notify_one();
    ensureScheduled();
}

void HttpClient::workerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            job = m_queue.front();
            m_queue.pop_front();
            // Set in the same locked step that takes the job out, so pendingCount and
            // discardPending see it either as queued or as running. The move to m_ready below
            // works the same way.
            m_busy = true;
        }
        perform(job);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_busy = false;
            m_ready.push_back(job);
        }
        m_readyChanged.notify_all();
    }
}

void HttpClient::perform(Job& job) {
    std::shared_ptr<HttpBackend> backend;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_backend) m_backend = makeCurlBackend();
        // The local shared_ptr keeps this back end alive through the transfer even if setBackend
        // replaces it meanwhile.
        backend = m_backend;
    }
    HttpRequest& request = *job.request;
    HttpResponse& response = *job.response;
    TransferOptions options;
    options.connectTimeoutSeconds = m_connectTimeout.load();
    options.verifyPeer = m_verifyPeer.load();
    if (request.getRequestType() == HttpRequest::Type::DOWNLOAD) {
        options.download = true;
        // No total limit, because a large file may take long; the stall rule ends a dead download
        // instead.
        options.totalTimeoutSeconds = 0;
        Progress progress(*this);
        backend->perform(request, response, options, &progress);
        long status = response.getResponseCode();
        bool ok = response.getErrorBuffer().empty() && (status == 200 || status == 201) && !progress.stalled;
        // A back end's own abort text is kept; this one only fills a gap.
        if (progress.stalled && response.getErrorBuffer().empty()) response.setErrorBuffer("download stalled");
        response.setSucceed(ok);
        if (ok) {
            m_progress = 1.0f;
        } else {
            // The partial file is of no use; the caller downloads under a temporary name.
            std::remove(request.getRequestDataText().c_str());
        }
        m_lastBytes = 0;
        m_lastGrowthMs = 0;
    } else {
        options.totalTimeoutSeconds = m_totalTimeout.load();
        backend->perform(request, response, options, nullptr);
        // Only 200 counts here, whereas a download also accepts 201. Other statuses still reach
        // the callback, marked as not succeeded.
        response.setSucceed(response.getErrorBuffer().empty() && response.getResponseCode() == 200);
    }
}

// Restarts the idle clock, so time spent in an interruption does not count as a stall.
void HttpClient::setDownloadTimerAfterInterruption() { m_lastGrowthMs = steadyNowMs(); }

// Delivers at most one response per call. The lock is released before the callback, so the
// callback may call send or the counting methods without a deadlock.
void HttpClient::dispatchResponseCallbacks(float) {
    Job job;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ready.empty()) return;
        job = m_ready.front();
        m_ready.pop_front();
    }
    HttpRequest* request = job.request;
    Ref* target = request->getTarget();
    SEL_HttpResponse selector = request->getSelector();
    if (target && selector) {
        target->retain();  // kept alive across its own callback
        (target->*selector)(this, job.response);
        target->release();
    }
    job.response->release();
    request->release();
}

std::size_t HttpClient::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size() + m_ready.size() + (m_busy ? 1 : 0);
}

std::size_t HttpClient::readyCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ready.size();
}

// False when the time runs out first. It only watches the queue: callbacks still need
// dispatchResponseCallbacks.
bool HttpClient::waitForReady(std::size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_readyChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&] { return m_ready.size() >= count; });
}

// Drops every job without calling its target. It blocks until the running transfer ends, which can
// take as long as that transfer's time-outs allow.
void HttpClient::discardPending() {
    std::deque<Job> dropped;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        dropped.swap(m_queue);
        // Let the running transfer finish so its job can be dropped too.
        m_readyChanged.wait(lock, [this] { return !m_busy; });
        for (auto& j : m_ready) dropped.push_back(j);
        m_ready.clear();
    }
    // Released outside the lock, so code run by a destructor can use the client again.
    for (auto& j : dropped) {
        j.response->release();
        j.request->release();
    }
}

}  // namespace network
}  // namespace engine
