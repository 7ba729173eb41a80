// The stub's replacement for libstdc++'s default terminate handler.
//
// The default handler prints the name of the uncaught exception's type and
// so links the C++ demangler, about 40 KB, into every program that can
// throw. Defining the handler here keeps that archive member out of the
// link; setup_main.cpp installs its own handler with std::set_terminate
// before anything runs, so this one is only the value the slot starts with.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
} // namespace __gnu_cxx
