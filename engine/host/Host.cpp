/*
 * Holds the process-wide host and listener and carries platform reports to that listener. Each
 * notify function packs its data into a closure for runOnMainThread, which runs it at once on the
 * main thread and otherwise passes it to the installed dispatcher or, without one, to the
 * director's scheduler. The host and listener pointers are atomics; the thread mark and the
 * dispatcher share one mutex.
 */
#include "engine/host/Host.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/scene/Director.h"
#include "engine/scene/Scheduler.h"

namespace engine {
namespace host {

namespace {

NullHost& nullHost() {
    static NullHost host;
    return host;
}

std::atomic<Host*> g_current{nullptr};
std::atomic<HostEvents*> g_events{nullptr};

struct ThreadState {
    std::mutex mutex;
    bool marked = false;
    std::thread::id mainThread;
    Host::Dispatcher dispatcher;
};

ThreadState& threadState() {
    static ThreadState state;
    return state;
}

void defaultDispatch(std::function<void()> function) {
    Director::getInstance()->getScheduler()->performFunctionInMainThread(std::move(function));
}

}  // namespace

Host* Host::current() {
    Host* host = g_current.load();
    return host ? host : &nullHost();
}

void Host::setCurrent(Host* host) { g_current.store(host); }

void Host::setEvents(HostEvents* events) { g_events.store(events); }

HostEvents* Host::events() { return g_events.load(); }

void Host::markMainThread() {
    ThreadState& state = threadState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.mainThread = std::this_thread::get_id();
    state.marked = true;
}

// Without an earlier markMainThread() the first thread to ask claims the role, so start-up has to
// mark the thread before a worker can report anything.
bool Host::isMainThread() {
    ThreadState& state = threadState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.marked) {
        state.mainThread = std::this_thread::get_id();
        state.marked = true;
    }
    return state.mainThread == std::this_thread::get_id();
}

void Host::setMainThreadDispatcher(Dispatcher dispatcher) {
    ThreadState& state = threadState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dispatcher = std::move(dispatcher);
}

void Host::runOnMainThread(std::function<void()> function) {
    if (!function) return;
    if (isMainThread()) {
        function();
        return;
    }
    // The dispatcher is copied under the lock and called after its release. The mutex is not
    // recursive, so a dispatcher that came back into isMainThread() on this thread would otherwise
    // deadlock.
    Dispatcher dispatcher;
    {
        ThreadState& state = threadState();
        std::lock_guard<std::mutex> lock(state.mutex);
        dispatcher = state.dispatcher;
    }
    if (dispatcher) {
        dispatcher(std::move(function));
    } else {
        defaultDispatch(std::move(function));
    }
}

// The listener is looked up when the report runs on the main thread, so a
// listener removed in the meantime is not called.
void Host::notifyPurchaseSucceeded(const std::string& purchaseData) {
    // The text is captured by value because the closure may run after the caller's string is gone.
    runOnMainThread([purchaseData] {
        if (HostEvents* listener = events()) listener->purchaseSucceeded(purchaseData);
    });
}

void Host::notifyPurchaseFailed(const std::string& message) {
    runOnMainThread([message] {
        if (HostEvents* listener = events()) listener->purchaseFailed(message);
    });
}

void Host::notifySignInSucceeded(const std::string& playerId) {
    runOnMainThread([playerId] {
        if (HostEvents* listener = events()) listener->signInSucceeded(playerId);
    });
}

void Host::notifySignInFailed() {
    runOnMainThread([] {
        if (HostEvents* listener = events()) listener->signInFailed();
    });
}

void Host::notifyMovieFinished() {
    runOnMainThread([] {
        if (HostEvents* listener = events()) listener->movieFinished();
    });
}

}  // namespace host
}  // namespace engine
