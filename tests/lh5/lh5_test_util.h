// Helpers of the LH5 tests: both directions through CodeStream, a bit writer
// for hand-made streams, and test data with the shapes the codec cares about.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "squeezer/squeezer.h"
#include "test_util.h"

inline constexpr uint8_t kLH5 = block::kLH5;

// Coded bytes of `in`. The output limit is lifted (a negative margin), so
// that tiny and incompressible inputs code too.
inline Bytes Lh5Code(const Bytes& in, int32_t* checksum = nullptr) {
    TSqueezer sq(nullptr);
    sq.CompressMargin = -static_cast<int32_t>(in.size()) - 4096;
    TMemoryStream src, dst;
    Load(src, in);
    int32_t sum = 0;
    const int32_t n = sq.CodeStream(dst, src, static_cast<int32_t>(in.size()), 0, kLH5, sum, false, false);
    EXPECT_EQ(n, dst.Size());
    if (checksum) *checksum = sum;
    return Contents(dst);
}

// Decoded bytes of a coded stream, asking for `size` bytes.
inline Bytes Lh5Decode(const Bytes& coded, int32_t size, int32_t* checksum = nullptr) {
    TSqueezer sq(nullptr);
    TMemoryStream src, dst;
    Load(src, coded);
    int32_t sum = 0;
    sq.CodeStream(dst, src, static_cast<int32_t>(coded.size()), size, kLH5, sum, true, false);
    if (checksum) *checksum = sum;
    return Contents(dst);
}

// The message of the ELZHBadDecodeTable that decoding raises, or a note
// saying what happened instead.
inline std::string Lh5Refusal(const Bytes& coded, int32_t size) {
    try {
        Lh5Decode(coded, size);
    } catch (const ELZHBadDecodeTable& e) {
        return e.Message;
    } catch (const Exception& e) {
        return std::string("other exception: ") + e.ClassName();
    }
    return "(accepted)";
}

// Writes fields most significant bit first, as the stream does.
class BitWriter {
public:
    BitWriter& Bits(unsigned n, uint32_t v) {
        for (unsigned i = n; i-- > 0;) Bit((v >> i) & 1);
        return *this;
    }
    BitWriter& Code(const char* bits) { // "0110": a code word spelled out
        for (; *bits; ++bits) Bit(*bits == '1');
        return *this;
    }
    Bytes Done() const { return out_; } // the last byte completed with zero bits

private:
    void Bit(bool b) {
        if (used_ % 8 == 0) out_.push_back(0);
        if (b) out_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
        ++used_;
    }
    Bytes out_;
    size_t used_ = 0;
};

inline int32_t ByteSum(const Bytes& b) {
    uint32_t s = 0;
    for (uint8_t x : b) s += x;
    return static_cast<int32_t>(s);
}

// Bytes whose frequencies follow the Fibonacci numbers (byte k occurs
// F(k+1) times), shuffled: a Huffman tree for them is deeper than 16, so the
// encoder has to fold its code lengths.
inline Bytes FibonacciBytes(unsigned symbols, uint64_t seed) {
    Bytes b;
    uint32_t f0 = 1, f1 = 1;
    for (unsigned k = 0; k < symbols; ++k) {
        b.insert(b.end(), f0, static_cast<uint8_t>('a' + k));
        const uint32_t f2 = f0 + f1;
        f0 = f1;
        f1 = f2;
    }
    TestRandom rng(seed);
    for (size_t i = b.size(); i > 1; --i) std::swap(b[i - 1], b[rng.Next() % i]);
    return b;
}
