/*
 * Supplies real time from the system unless another clock is installed, and pseudo-random numbers
 * from a 48-bit state.
 */
#include "engine/base/Clock.h"

#include <chrono>
#include <sys/time.h>

namespace engine {

std::time_t Clock::now() const { return std::time(nullptr); }

long Clock::microseconds() const {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<long>(tv.tv_usec);
}

int64_t Clock::steadyMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
Clock* g_clock = nullptr;
}

Clock* Clock::current() {
    static Clock systemClock;
    return g_clock ? g_clock : &systemClock;
}

// The pointer is only borrowed: restore null before destroying the installed clock.
void Clock::setCurrent(Clock* clock) { g_clock = clock; }

void Random::seed(long value) {
    m_state = ((static_cast<uint64_t>(static_cast<uint32_t>(value)) << 16) | 0x330EULL) & 0xFFFFFFFFFFFFULL;
}

long Random::next() {
    m_state = (m_state * 0x5DEECE66DULL + 0xBULL) & 0xFFFFFFFFFFFFULL;
    // Keeps the top 31 of the 48 bits, as the low bits of such a generator repeat soonest.
    return static_cast<long>(m_state >> 17);
}

Random& Random::shared() {
    static Random r;
    return r;
}

}  // namespace engine
