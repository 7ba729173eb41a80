// Small helpers of the harness bodies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/harness/harness.h"
#include "platform/exceptions.h"
#include "platform/streams.h"

template <class E> bool IsA(const Exception& e) {
    return dynamic_cast<const E*>(&e) != nullptr;
}

[[noreturn]] inline void Fail(const std::string& where, const char* what, const Exception& e) {
    throw HarnessFailure(where + what + e.ClassName() + ": " + e.Message);
}

// Lowers the memory streams' ceiling for one harness call, so that a header
// asking for gigabytes meets EOutOfMemory at once, as on a small machine.
class MaxCapacityGuard {
  public:
    explicit MaxCapacityGuard(int64_t cap) : saved_(TMemoryStream::MaxCapacity) {
        TMemoryStream::MaxCapacity = cap;
    }
    ~MaxCapacityGuard() { TMemoryStream::MaxCapacity = saved_; }
    MaxCapacityGuard(const MaxCapacityGuard&) = delete;
    MaxCapacityGuard& operator=(const MaxCapacityGuard&) = delete;

  private:
    int64_t saved_;
};

inline void LoadStream(TMemoryStream& m, const uint8_t* data, size_t size) {
    if (size) m.WriteBuffer(data, static_cast<int32_t>(size));
    m.SetPosition(0);
}
