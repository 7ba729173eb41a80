// The encoder's coded output, pinned by size and digest for a few inputs of
// every shape the match finder meets. Speed work on the encoder must leave
// these unchanged: the stream is fixed bit for bit, and stored packages and
// their checksums depend on it. A change here means the coded output changed.
#include "lh5_test_util.h"

namespace {

// FNV-1a, 32 bits: enough to tell any change in a few hundred KB apart.
uint32_t Fnv1a(const Bytes& b) {
    uint32_t h = 2166136261u;
    for (uint8_t x : b) {
        h ^= x;
        h *= 16777619u;
    }
    return h;
}

// Executable-like bytes: a few frequent opcodes, small little-endian
// operands, addresses that climb, zero-padded tables and repeated code
// sequences at varied distances.
Bytes BinaryLike(size_t size, uint64_t seed) {
    static const uint8_t ops[] = {0x8B, 0x89, 0xE8, 0x83, 0x50, 0x55, 0xC3, 0x74,
                                  0x75, 0xFF, 0x8D, 0x33, 0x5D, 0x6A, 0x68, 0x0F};
    TestRandom rng(seed);
    Bytes b;
    uint32_t address = 0x00401000;
    while (b.size() < size) {
        const uint32_t kind = rng.Next() % 16;
        if (kind == 0) {
            b.insert(b.end(), 16 + rng.Next() % 200, uint8_t{0}); // padding
        } else if (kind == 1 && b.size() > 4096) {
            // An earlier sequence again, as inlined or duplicated code.
            const size_t from = b.size() - 1 - rng.Next() % 4000;
            const size_t n = 8 + rng.Next() % 120;
            for (size_t i = 0; i < n; ++i) b.push_back(b[from + i]);
        } else if (kind == 2) {
            for (int i = 0; i < 8; ++i) { // a table of addresses
                address += 4 + rng.Next() % 64;
                for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(address >> (8 * k)));
            }
        } else {
            b.push_back(ops[rng.Next() % 16 & rng.Next() % 16]);
            const uint32_t operand = rng.Next() % 4 == 0 ? rng.Next() : rng.Next() % 256;
            const int width = static_cast<int>(rng.Next() % 3);
            for (int k = 0; k < (width == 2 ? 4 : width); ++k)
                b.push_back(static_cast<uint8_t>(operand >> (8 * k)));
        }
    }
    b.resize(size);
    return b;
}

// Runs of one byte of random lengths, some long enough to fill whole
// 256-byte matches, with short literal stretches between them.
Bytes Runs(size_t size, uint64_t seed) {
    TestRandom rng(seed);
    Bytes b;
    while (b.size() < size) {
        // One draw per statement: the order in which a call's arguments are
        // evaluated is unspecified, and the data must not depend on it.
        const auto value = static_cast<uint8_t>(rng.Next() % 8);
        const uint32_t draw = rng.Next();
        const uint32_t longRun = rng.Next() % 4 == 0 ? 3000 : 40;
        const uint32_t length = 1 + draw % longRun;
        b.insert(b.end(), length, value);
        for (uint32_t n = rng.Next() % 6; n > 0; --n) b.push_back(static_cast<uint8_t>(rng.Next()));
    }
    b.resize(size);
    return b;
}

struct Pinned {
    const char* name;
    Bytes data;
    size_t codedSize;
    uint32_t digest;
};

TEST(Lh5Output, CodedBytesAreThePinnedOnes) {
    const Pinned cases[] = {
        {"text", TestRandom(11).Text(400000), 64589, 0x7C1DA834},
        {"binary-like", BinaryLike(400000, 12), 80157, 0x0400603E},
        {"runs", Runs(300000, 13), 4445, 0x4897DA72},
        {"random", TestRandom(14).RandomBytes(300000), 300966, 0x22D99E0B},
    };
    for (const Pinned& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes coded = Lh5Code(c.data);
        EXPECT_EQ(coded.size(), c.codedSize);
        EXPECT_EQ(Fnv1a(coded), c.digest) << std::hex << "0x" << Fnv1a(coded);
        EXPECT_TRUE(Lh5Decode(coded, static_cast<int32_t>(c.data.size())) == c.data);
    }
}

} // namespace
