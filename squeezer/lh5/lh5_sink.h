// A bulk form of the engine's PutSinkByte for the LH5 decoder, which keeps its
// decoded bytes in its history ring and hands them over in runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "squeezer/workspace.h"

namespace lh5 {

// Sum of n bytes modulo 2^32, eight at a time.
inline uint32_t ByteSum(const uint8_t* p, size_t n) {
    uint64_t total = 0;
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
    while (n >= 8) {
        // Even and odd bytes add up in four 16-bit lanes: at most 32 steps of
        // 2 * 255 each, so no lane and no sum of the four (4 * 32 * 510 < 65536)
        // carries; the multiply then gathers the four lanes in the top one.
        uint64_t lanes = 0;
        const size_t steps = n / 8 < 32 ? n / 8 : 32;
        for (size_t i = 0; i < steps; ++i, p += 8) {
            uint64_t x;
            std::memcpy(&x, p, 8);
            lanes += (x & kLow) + ((x >> 8) & kLow);
        }
        n -= steps * 8;
        total += (lanes * 0x0001000100010001ull) >> 48;
    }
    while (n--) total += *p++;
    return static_cast<uint32_t>(total);
}

// Hands n bytes to the sink with exactly the effect of n PutSinkByte calls:
// the same 8192-byte writes at the same moments, the same sums, XOR, count
// and output limit (EUnableToCompress at the first byte past it, after the
// bytes before it were stored).
inline void PutSinkBytes(TSqueezerWorkspace& w, const uint8_t* p, size_t n) {
    while (n > 0) {
        if (w.OutLimit <= 0) RaiseUnableToCompress();
        if (w.OutCursor == w.OutEnd) FlushFullSink(w);
        size_t k = static_cast<size_t>(w.OutEnd - w.OutCursor);
        if (k > n) k = n;
        if (k > static_cast<size_t>(w.OutLimit)) k = static_cast<size_t>(w.OutLimit);
        if (w.XorOutput) [[unlikely]] {
            for (size_t i = 0; i < k; ++i) {
                const uint8_t b = KeyXorByte(w, p[i]);
                w.OutCursor[i] = b;
                w.OutSum += b;
            }
        } else {
            std::memcpy(w.OutCursor, p, k);
            w.OutSum += ByteSum(p, k);
        }
        w.OutCursor += k;
        w.OutCount += static_cast<int32_t>(k);
        w.OutLimit -= static_cast<int32_t>(k);
        p += k;
        n -= k;
    }
}

} // namespace lh5
