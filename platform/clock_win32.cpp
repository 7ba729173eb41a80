// The component's timing services on Windows: the system's own tick counter
// and sleep (Sleep(0) gives up the rest of the time slice).
#include "platform/clock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace platform {
uint32_t GetTickCount() { return ::GetTickCount(); }

void Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }
} // namespace platform
