// A destination stream that keeps only a count and a byte sum, and refuses
// to grow past a bound. It stands for a disk of limited size: a hostile
// header may ask the LZ decoders for up to 2 GiB from a few coded bytes (zero
// bits past the end decode on), and a fuzzer cannot wait for that.
#pragma once

#include <cstdint>

#include "platform/streams.h"

// Thrown by TBoundedSink when a write would pass its bound. Deliberately not
// an Exception: code under test that swallows the platform's exceptions
// cannot swallow this one by accident, and the harness tells it apart from a
// refusal of the input.
struct SinkBoundReached {};

class TBoundedSink : public TStream {
  public:
    explicit TBoundedSink(int64_t bound) : bound_(bound) {}

    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        if (count_ + count > bound_) throw SinkBoundReached{};
        const auto* b = static_cast<const uint8_t*>(buffer);
        for (int32_t i = 0; i < count; ++i)
            sum_ += b[i];
        count_ += count;
        return count;
    }
    // Writes only ever append, so the position is the count.
    int64_t Seek(int64_t, TSeekOrigin) override { return count_; }
    void SetSize(int64_t) override {}
    int64_t Size() override { return count_; }

    int64_t Count() const { return count_; }
    uint32_t Sum() const { return sum_; } // wraps modulo 2^32 like the engine's

  private:
    int64_t bound_;
    int64_t count_ = 0;
    uint32_t sum_ = 0;
};
