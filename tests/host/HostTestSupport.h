// Listener and main-thread hand-over used by the host tests.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/host/Host.h"

namespace hosttest {

// Records every report with the thread it arrived on.
class RecordingEvents : public engine::host::HostEvents {
public:
    struct Report {
        std::string kind;
        std::string text;
        std::thread::id thread;
    };
    void purchaseSucceeded(const std::string& data) override { add("purchaseSucceeded", data); }
    void purchaseFailed(const std::string& message) override { add("purchaseFailed", message); }
    void signInSucceeded(const std::string& id) override { add("signInSucceeded", id); }
    void signInFailed() override { add("signInFailed", ""); }
    void movieFinished() override { add("movieFinished", ""); }

    // Returns a copy made under the lock, so a test can walk it while another thread still adds
    // reports.
    std::vector<Report> reports() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reports;
    }

private:
    // The thread id is taken here, inside the listener call, so it names the delivering thread.
    // Reports without data store an empty text and are told apart by kind.
    void add(const std::string& kind, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reports.push_back(Report{kind, text, std::this_thread::get_id()});
    }
    std::mutex m_mutex;
    std::vector<Report> m_reports;
};

// Collects handed-over functions until the test drains them on its thread.
class QueueDispatcher {
public:
    void install() {
        // The dispatcher captures this, so it has to be replaced before the queue is destroyed.
        engine::host::Host::setMainThreadDispatcher([this](std::function<void()> f) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(f));
        });
    }
    std::size_t pending() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }
    // The functions are swapped out under the lock but run without it. One that hands over another
    // function can thus lock the mutex again without a deadlock, and the new one waits for the
    // next drain.
    void drain() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            run.swap(m_queue);
        }
        for (auto& f : run) f();
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
};

// Installs a listener and a queue for one test; undoes both.
struct EventsScope {
    RecordingEvents events;
    QueueDispatcher queue;
    // Marks the constructing thread as the main thread, so the scope has to be created on the
    // test's own thread.
    EventsScope() {
        engine::host::Host::markMainThread();
        engine::host::Host::setEvents(&events);
        queue.install();
    }
    // A destructor body runs before the members are destroyed, so the listener and dispatcher are
    // unhooked while events and queue still exist. Functions not yet drained are dropped with the
    // queue.
    ~EventsScope() {
        engine::host::Host::setEvents(nullptr);
        engine::host::Host::setMainThreadDispatcher(nullptr);
    }
};

}  // namespace hosttest
