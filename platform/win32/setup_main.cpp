// setup.exe: the installer stub's main function, called by the entry point in
// stub_start.cpp. A GUI-subsystem program with no window of its own;
// everything it shows is a message box of the run.
#include <exception>

#include "platform/win32/win32_system.h"
#include "setup/installer.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {
// An installer is often started from a Downloads folder that may hold
// planted DLLs. Keep the loader to the system folder for every DLL loaded
// after start (by the shell, COM and their helpers). Both calls are newer
// than the Windows 95 family, so they are looked up, not imported.
void RestrictDllSearch() {
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    if (!kernel) return;
    using SetDefaultDirs = BOOL(WINAPI*)(DWORD);
    using SetDllDir = BOOL(WINAPI*)(LPCSTR);
    if (auto f = reinterpret_cast<SetDefaultDirs>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories"))))
        f(LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Takes the current folder out of the search order.
    if (auto f = reinterpret_cast<SetDllDir>(
            reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryA"))))
        f("");
}

// Shown for a failure that escaped even the run's own error handler, or a
// termination; the same box and exit code as that handler.
[[noreturn]] void Abandon(const char* text) {
    MessageBoxA(nullptr, text, "Application Error", MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}

[[noreturn]] void OnTerminate() { Abandon("Abnormal program termination."); }
} // namespace

// Called by the entry point (stub_start.cpp); the exit code is the process's.
int StubMain() {
    RestrictDllSearch();
    std::set_terminate(OnTerminate);
    try {
        TWin32System system;
        return RunInstaller(system);
    } catch (const std::exception& e) {
        Abandon(e.what());
    } catch (...) {
        Abandon("Unknown failure.");
    }
}
