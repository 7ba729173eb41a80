// Reads a fuzz input from the front: option bytes first, then the rest as
// the payload. Reading past the end yields zeros, so every byte string is a
// valid input and a short one simply means "all options off".
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : p_(data), left_(size) {}

    uint8_t Byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    // Four bytes, least significant first, as the block header stores them.
    int32_t Int32LE() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t{Byte()} << (8 * i);
        return static_cast<int32_t>(v);
    }
    const uint8_t* Rest() const { return p_; }
    size_t RestSize() const { return left_; }

  private:
    const uint8_t* p_;
    size_t left_;
};
