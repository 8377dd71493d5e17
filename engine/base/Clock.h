// Injectable clock and random source used by game code, so tests are deterministic.
#pragma once

#include <cstdint>
#include <ctime>

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock seconds since the epoch.
    virtual std::time_t now() const;
    // Microseconds of the current second (for sub-second time of day).
    virtual long microseconds() const;
    // Monotonic milliseconds (for time-outs and stall limits).
    virtual int64_t steadyMs() const;

    // The clock game code uses; never null. Tests install their own.
    static Clock* current();
    static void setCurrent(Clock* clock);  // null restores the system clock
};

// A settable clock for tests.
class ManualClock : public Clock {
public:
    std::time_t now() const override { return m_now; }
    long microseconds() const override { return m_micros; }
    int64_t steadyMs() const override { return m_steadyMs; }
    void set(std::time_t t, long micros = 0) { m_now = t; m_micros = micros; }
    void advance(double seconds) {
        m_steadyMs += static_cast<int64_t>(seconds * 1000.0);
        double total = static_cast<double>(m_micros) + seconds * 1e6;
        auto whole = static_cast<std::time_t>(total / 1e6);
        m_now += whole;
        m_micros = static_cast<long>(total - static_cast<double>(whole) * 1e6);
    }

private:
    std::time_t m_now = 1700000000;
    long m_micros = 0;
    int64_t m_steadyMs = 0;
};

// The 48-bit linear congruential generator (the drand48 family), seedable.
class Random {
public:
    // Seeds like srand48: high 32 bits from the seed, low 16 bits 0x330E.
    void seed(long value);
    // Next value in 0 .. 2^31-1, like lrand48.
    long next();

    // The generator game code uses; tests seed it.
    static Random& shared();

private:
    uint64_t m_state = 0x1234ABCD330EULL;
};

}  // namespace engine
