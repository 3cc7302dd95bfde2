// Test support: how long the calling thread has slept, for a test that tells a wait from no wait on a
// machine however busy. Header-only.
#pragma once

#include <chrono>
#include <fstream>

namespace testsupport {

// How long this thread has slept since the object was made: the time that passed, less the time the
// thread ran or stood ready for a processor by the scheduler's own count, so that a busy machine, which
// slows the thread's work and keeps it waiting for a turn, does not pass for a wait. Where the system
// keeps no such count (no /proc/thread-self/schedstat), the time that passed.
class Slept {
public:
    std::chrono::milliseconds Since() const {
        auto passed = std::chrono::steady_clock::now() - m_start;
        const long long busy = BusyNs();
        if (busy >= 0 && m_busy >= 0) passed -= std::chrono::nanoseconds(busy - m_busy);
        return std::chrono::duration_cast<std::chrono::milliseconds>(passed);
    }

private:
    // Nanoseconds the thread has run and stood ready to run; -1 where the system does not count them.
    static long long BusyNs() {
        std::ifstream stat("/proc/thread-self/schedstat");
        long long ran = 0, ready = 0;
        return stat >> ran >> ready ? ran + ready : -1;
    }
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    long long m_busy = BusyNs();
};

}  // namespace testsupport
