// The stub's replacements for libstdc++'s throw helpers (std::__throw_*).
//
// libstdc++ keeps all of these helpers in one archive member, and that
// member drags in the exception classes of <stdexcept> with their
// reference-counted strings, the string instantiations of the old ABI and,
// through those, std::random_device: about 80 KB, more than half of the
// stub's size budget, for failures that our code reports with its own
// classes anyway. Every helper of that member is defined here, so the member
// is never needed. Each throws what our callers expect of that kind of
// failure:
//   - a size beyond what a container can hold, or a failed allocation: the
//     platform's out-of-memory exception, as a failed allocation would be;
//   - anything else (an index out of range, an empty function called, a
//     failed cast): an Exception with the library's text, so that the
//     top-level error handler shows it like any other failure.
// This file is linked into setup.exe only; tools and tests use the library's
// own helpers.
#include "platform/exceptions.h"

namespace {
// The throws themselves, once each: every helper below is only a call, which
// keeps seventeen copies of an exception's construction out of the stub.
[[noreturn, gnu::noinline]] void RaiseOutOfMemory() { throw EOutOfMemory(msg::OutOfMemory); }
[[noreturn, gnu::noinline]] void Raise(const char* what) { throw Exception(what); }
} // namespace

namespace std {
void __throw_bad_alloc() { RaiseOutOfMemory(); }
void __throw_bad_array_new_length() { RaiseOutOfMemory(); }
void __throw_length_error(const char*) { RaiseOutOfMemory(); }

void __throw_logic_error(const char* what) { Raise(what); }
void __throw_domain_error(const char* what) { Raise(what); }
void __throw_invalid_argument(const char* what) { Raise(what); }
void __throw_out_of_range(const char* what) { Raise(what); }
void __throw_out_of_range_fmt(const char* what, ...) { Raise(what); }
void __throw_runtime_error(const char* what) { Raise(what); }
void __throw_range_error(const char* what) { Raise(what); }
void __throw_overflow_error(const char* what) { Raise(what); }
void __throw_underflow_error(const char* what) { Raise(what); }
void __throw_bad_cast() { Raise("Invalid class typecast"); }
void __throw_bad_typeid() { Raise("Bad typeid"); }
void __throw_bad_exception() { Raise("Bad exception"); }
void __throw_bad_function_call() { Raise("Bad function call"); }
} // namespace std
