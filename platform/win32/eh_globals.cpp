// The stub's per-thread state of the C++ exception runtime, in place of
// libstdc++'s.
//
// The runtime keeps, for each thread, the exceptions being handled and the
// count of those thrown but not yet caught (the Itanium C++ ABI's
// __cxa_eh_globals). libstdc++ finds that record through emulated
// thread-local storage, whose code (about 1.6 KB of the stub's size budget)
// a program of one thread does not need: setup.exe starts no thread, and
// the threads the system may run in the process (COM's, the shell's) never
// run the stub's code nor throw its exceptions. One record for the process
// therefore serves. Should the stub ever start a thread of its own that
// throws, this file must go.
namespace {
// caughtExceptions (the stack of exceptions being handled) and
// uncaughtExceptions, as the ABI lays them out; the runtime reads and writes
// only these. Zero at start: nothing caught, nothing in flight.
struct TEhGlobals {
    void* CaughtExceptions;
    unsigned int UncaughtExceptions;
};
TEhGlobals ehGlobals;
} // namespace

extern "C" {
void* __cxa_get_globals() noexcept { return &ehGlobals; }
void* __cxa_get_globals_fast() noexcept { return &ehGlobals; }
}
