/*
 * The timing services on POSIX: a monotonic millisecond count that wraps at 2^32, and a sleep that
 * yields the CPU for zero.
 */
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

namespace platform {
uint32_t GetTickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void Sleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    timespec ts{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
    // nanosleep writes the time still left into ts, so an interrupted sleep goes on for the rest
    // only.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
} // namespace platform
