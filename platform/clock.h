// The two timing services the component needs from the system: a millisecond
// tick counter and a sleep (a sleep of 0 gives up the rest of the time slice).
#pragma once

#include <cstdint>

namespace platform {
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);
} // namespace platform
