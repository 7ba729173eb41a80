// Small helpers shared by the unit tests: hex strings, memory streams and
// deterministic data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/streams.h"

using Bytes = std::vector<uint8_t>;

// "41 94 04" -> {0x41, 0x94, 0x04}; blanks between bytes are optional.
inline Bytes Hex(const std::string& text) {
    Bytes out;
    int nibble = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (nibble < 0) nibble = v;
        else {
            out.push_back(static_cast<uint8_t>(nibble << 4 | v));
            nibble = -1;
        }
    }
    return out;
}

inline std::string ToHex(const Bytes& b) {
    static const char* d = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size(); ++i) {
        if (i) s += ' ';
        s += d[b[i] >> 4];
        s += d[b[i] & 15];
    }
    return s;
}

inline Bytes Repeat(uint8_t b, size_t n) { return Bytes(n, b); }

inline void Load(TMemoryStream& m, const Bytes& b) {
    m.Clear();
    if (!b.empty()) m.WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
    m.SetPosition(0);
}

inline Bytes Contents(TMemoryStream& m) {
    return Bytes(m.Memory(), m.Memory() + m.Size());
}

// A seeded generator (xorshift) so that test data never depends on the clock.
class TestRandom {
public:
    explicit TestRandom(uint64_t seed) : s_(seed * 2654435761u + 1) {}
    uint32_t Next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 7;
        s_ ^= s_ << 17;
        return static_cast<uint32_t>(s_ >> 11);
    }
    Bytes RandomBytes(size_t n) {
        Bytes b(n);
        for (auto& x : b) x = static_cast<uint8_t>(Next());
        return b;
    }
    // Text-like bytes: words from a small vocabulary, so LZ methods find matches.
    Bytes Text(size_t n) {
        static const char* words[] = {"the ", "install ", "package ", "of ", "setup ", "file ",
                                      "block ", "window ", "and ", "a ", "\r\n", "Huffman ",
                                      "code ", "match ", "length ", "offset "};
        Bytes b;
        while (b.size() < n) {
            const char* w = words[Next() % 16];
            while (*w && b.size() < n) b.push_back(static_cast<uint8_t>(*w++));
        }
        return b;
    }

private:
    uint64_t s_;
};
