// The installer stub's entry point, in place of the runtime's start-up code.
//
// mingw-w64's start-up object prepares what a C program may use: argv and
// the environment, wild-card expansion, stdio modes, a console-style error
// reporter, an invalid-parameter handler, native TLS callbacks and the
// patching of data imported from DLLs. The stub uses none of these, and they
// cost about 9 KB of its size budget. The stub is linked with a start-file
// list of crtbegin.o alone (stub.specs), so that object stays out, and this
// entry does the part the stub needs, in the same order:
//   1. the x87 unit reset, as the runtime leaves it for every program;
//   2. msvcrt told that this is a GUI program (its own failure reports then
//      go to a message box, not to a console the stub does not have);
//   3. __main(): the static constructors, among them crtbegin's, which
//      registers the DWARF unwind tables without which no exception could be
//      caught; their destructors and the tables' release are queued on
//      msvcrt's exit list through atexit below;
//   4. the installer, then exit(): the exit list runs and the process ends
//      with the installer's exit code.
// What is left out, and why that is safe here:
//   - data imported from DLLs that the runtime would patch at start-up: the
//     stub imports only functions, and the entry stops at once should a
//     change ever bring such an import in (the linker's list of patches is
//     then not empty);
//   - native TLS: nothing in the stub declares thread-local data (the C++
//     runtime's per-thread state uses emulated TLS, which needs no start-up);
//   - argv, the environment and the command line: the stub reads none.
#include <cstdlib>
#include <float.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" void __main();
// The linker's list of the start-up patches for data imported from DLLs.
extern "C" char __RUNTIME_PSEUDO_RELOC_LIST__[], __RUNTIME_PSEUDO_RELOC_LIST_END__[];
extern "C" void __set_app_type(int);
int StubMain(); // setup_main.cpp

namespace {
constexpr int kGuiApp = 2; // msvcrt's _GUI_APP
}

// The runtime's atexit, which the static constructors call: msvcrt's exit
// list, as the start-up object would use.
extern "C" int atexit(void (*function)()) {
    return _onexit(reinterpret_cast<_onexit_t>(function)) ? 0 : -1;
}

// The loader gives the entry a stack aligned to 4 bytes only.
extern "C" [[gnu::force_align_arg_pointer]] void WinMainCRTStartup() {
    if (static_cast<const char*>(__RUNTIME_PSEUDO_RELOC_LIST__) !=
        static_cast<const char*>(__RUNTIME_PSEUDO_RELOC_LIST_END__))
        FatalAppExitA(0, "setup.exe imports data it cannot reach without the runtime's start-up.");
    _fpreset();
    __set_app_type(kGuiApp);
    __main();
    std::exit(StubMain());
}
