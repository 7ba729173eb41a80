// Our coded stream is the published -lh5- stream: wrapped in a minimal LHA
// archive, it is extracted byte for byte by the lha tool (Lhasa), an
// independent implementation. Skipped when lha is not installed.
#include "lh5_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// CRC-16 of LHA archives (reflected polynomial 0xA001, initial 0).
uint16_t Crc16(const Bytes& data) {
    uint16_t crc = 0;
    for (uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

void PutLE(Bytes& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A level-0 archive of one member:
//
//   0  header size (bytes 2 .. end of header)   1  sum of those bytes
//   2  "-lh5-"      7  coded size (LE32)       11  original size (LE32)
//  15  DOS time and date (LE32)                19  attribute (0x20)
//  20  level (0)   21  name length, name, CRC-16 of the original (LE16)
//  then the coded data, then a 0 byte that ends the archive.
Bytes LhaArchive(const Bytes& coded, const Bytes& original) {
    const std::string name = "member.bin";
    Bytes body = {'-', 'l', 'h', '5', '-'};
    PutLE(body, static_cast<uint32_t>(coded.size()), 4);
    PutLE(body, static_cast<uint32_t>(original.size()), 4);
    PutLE(body, 0x5A210000, 4); // 2025-01-01 00:00
    body.push_back(0x20);
    body.push_back(0);
    body.push_back(static_cast<uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    PutLE(body, Crc16(original), 2);
    uint8_t sum = 0;
    for (uint8_t b : body) sum = static_cast<uint8_t>(sum + b);
    Bytes archive;
    archive.reserve(2 + body.size() + coded.size() + 1);
    archive.push_back(static_cast<uint8_t>(body.size()));
    archive.push_back(sum);
    archive.insert(archive.end(), body.begin(), body.end());
    archive.insert(archive.end(), coded.begin(), coded.end());
    archive.push_back(0);
    return archive;
}

bool HaveLha() { return std::system("command -v lha >/dev/null 2>&1") == 0; }

// What `lha p` prints for the archive: the extracted member.
Bytes ExtractWithLha(const Bytes& archive, const std::string& tag) {
    const std::string path = ::testing::TempDir() + "sqz_lh5_" + std::to_string(getpid()) + "_" + tag + ".lzh";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::fwrite(archive.data(), 1, archive.size(), f);
    std::fclose(f);
    Bytes out;
    FILE* p = popen(("lha pq '" + path + "' 2>/dev/null").c_str(), "r");
    if (p) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.insert(out.end(), buf, buf + n);
        pclose(p);
    }
    std::remove(path.c_str());
    return out;
}

TEST(Lh5Interop, LhaExtractsOurStreams) {
    if (!HaveLha()) GTEST_SKIP() << "lha (Debian package lhasa) is not installed";
    TestRandom rng(2024);
    Bytes mixed = rng.Text(200000);
    const Bytes noise = rng.RandomBytes(30000);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    mixed.insert(mixed.end(), 50000, 0x00);
    const struct { const char* tag; Bytes data; } cases[] = {
        {"one", {0x41}},
        {"text", rng.Text(100000)},
        {"random", rng.RandomBytes(40000)},
        {"skewed", FibonacciBytes(22, 3)},
        {"run", Repeat(0xFF, 70000)},
        {"mixed", mixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const Bytes out = ExtractWithLha(LhaArchive(Lh5Code(c.data), c.data), c.tag);
        EXPECT_EQ(out.size(), c.data.size());
        EXPECT_TRUE(out == c.data);
    }
}

} // namespace
