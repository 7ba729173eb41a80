// The libFuzzer entry of one target; FUZZ_TARGET_NAME picks the harness body
// from the table in harness/targets.cpp.
#include <cstdio>
#include <cstdlib>

#include "fuzz/harness/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzTarget* target = [] {
        const FuzzTarget* t = FindFuzzTarget(FUZZ_TARGET_NAME);
        if (!t) {
            std::fprintf(stderr, "no harness named %s\n", FUZZ_TARGET_NAME);
            std::abort();
        }
        return t;
    }();
    // A HarnessFailure is left uncaught on purpose: libFuzzer reports it as
    // a crash and keeps the input.
    target->run(data, size);
    return 0;
}
