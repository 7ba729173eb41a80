// Malformed input that must be refused cleanly (or, where the format allows
// it, accepted without harm), from tables of hand-made cases. The codecs'
// own malformed streams live in tests/lh5 and tests/lzh, the package cut at
// every byte in tests/setup; these are the cases between the parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "setup/package_reader.h"
#include "squeezer/methods.h"
#include "squeezer/squeezer.h"
#include "test_util.h"

namespace {
constexpr int64_t kDefaultCap = int64_t{1} << 31;

Bytes Block(const char* id, int32_t expandedSize, const Bytes& coded, int32_t checksum) {
    Bytes b(block::kHeaderSize + coded.size());
    std::memcpy(b.data(), block::kMagic.data(), block::kMagic.size());
    std::memcpy(b.data() + block::kOffMethodID, id, 3);
    block::PutLE32(b.data() + block::kOffExpandedSize, expandedSize);
    block::PutLE32(b.data() + block::kOffChecksum, checksum);
    std::copy(coded.begin(), coded.end(), b.begin() + block::kHeaderSize);
    return b;
}

int32_t Sum(const Bytes& b) {
    uint32_t s = 0;
    for (uint8_t x : b)
        s += x;
    return static_cast<int32_t>(s);
}

struct CapGuard {
    explicit CapGuard(int64_t cap) : saved(TMemoryStream::MaxCapacity) {
        TMemoryStream::MaxCapacity = cap;
    }
    ~CapGuard() { TMemoryStream::MaxCapacity = saved; }
    int64_t saved;
};
} // namespace

// A memory destination is grown by the header's ExpandedSize before the
// expansion. The growth is done in 64 bits from a size of at least 0, so a
// damaged header can neither shrink the stream (losing what it held) nor wrap
// to a small size; a size memory cannot hold is EOutOfMemory with the stream
// untouched. The destination already holds 16 bytes and stands at its end.
TEST(MalformedBlock, ExpandedSizeAgainstAMemoryDestination) {
    const Bytes held = Hex("00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF");
    const Bytes aaaa = Hex("41 41 41 41");
    const struct {
        const char* id;
        int32_t expandedSize;
        Bytes coded;
        Bytes expanded; // what the method writes
        int64_t cap;    // TMemoryStream::MaxCapacity for the case
        bool outOfMemory;
    } cases[] = {
        {"NON", -1, aaaa, aaaa, kDefaultCap, false},
        {"NON", INT32_MIN, aaaa, aaaa, kDefaultCap, false},
        {"RLE", -4, Hex("41 94 04"), aaaa, kDefaultCap, false},
        // LZ decoders produce nothing for a size below 1.
        {"LH5", -1, Hex("00 01 02"), {}, kDefaultCap, false},
        {"LZH", INT32_MIN, Hex("F6 80"), {}, kDefaultCap, false},
        // 16 + 0x7FFFFFFF passes 2^31 only when summed in 64 bits; 16 +
        // 0x7FFFFFF1 is one byte past it.
        {"NON", INT32_MAX, aaaa, {}, kDefaultCap, true},
        {"LH5", INT32_MAX, Hex("00 01"), {}, kDefaultCap, true},
        {"LZH", INT32_MAX - 14, Hex("F6 80"), {}, kDefaultCap, true},
        // On a smaller machine, one byte past the ceiling is refused; exactly
        // at it is not.
        {"NON", (1 << 20) - 15, aaaa, {}, 1 << 20, true},
        {"NON", (1 << 20) - 16, aaaa, aaaa, 1 << 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.expandedSize));
        CapGuard cap(c.cap);
        TSqueezer sq(nullptr);
        TMemoryStream in, out;
        Load(in, Block(c.id, c.expandedSize, c.coded, Sum(c.expanded)));
        Load(out, held);
        out.SetPosition(out.Size());
        try {
            sq.ExpandBlock(out, in);
            EXPECT_FALSE(c.outOfMemory) << "accepted";
        } catch (const EOutOfMemory& e) {
            EXPECT_TRUE(c.outOfMemory) << e.Message;
            EXPECT_STREQ(e.what(), "Out of memory");
        } catch (const EMethodNotBuilt&) {
            continue; // the codec has not landed in this build
        }
        const Bytes got = Contents(out);
        ASSERT_GE(got.size(), held.size());
        EXPECT_EQ(ToHex(Bytes(got.begin(), got.begin() + 16)), ToHex(held)) << "lost what it held";
        if (c.outOfMemory) {
            EXPECT_EQ(got.size(), held.size());
        } else {
            const Bytes written(got.begin() + 16, got.begin() + 16 + c.expanded.size());
            EXPECT_EQ(ToHex(written), ToHex(c.expanded));
            const int64_t grown = 16 + (c.expandedSize > 0 ? int64_t{c.expandedSize} : 0);
            EXPECT_EQ(static_cast<int64_t>(got.size()),
                      std::max<int64_t>(grown, 16 + c.expanded.size()));
        }
    }
}

// The trailer is an unsigned 32-bit offset: the whole upper half of its
// range, and offsets into the trailer's own four bytes, lie outside the
// package and must be refused as such, not taken as negative positions or
// read as a package made of the trailer.
TEST(MalformedPackage, TrailerOutsideThePackage) {
    const std::string image = "MZ image";
    const std::string body = "Title|1|"; // an empty package
    const uint32_t end = static_cast<uint32_t>(image.size() + body.size());
    const char* outside = "No setup package: the package trailer points outside the file";
    const struct {
        uint32_t offset;
        const char* message; // nullptr: read without error
    } cases[] = {
        {static_cast<uint32_t>(image.size()), nullptr},
        {end, "The setup package is damaged: it ends inside the title"},
        {end + 1, outside},
        {end + 3, outside},
        {end + 4, outside},
        {0x7FFFFFFFu, outside},
        {0x80000000u, outside},
        {0x80000001u, outside},
        {0xFFFFFFFCu, outside},
        {0xFFFFFFFFu, outside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        std::string file = image + body;
        for (int i = 0; i < 4; ++i)
            file += static_cast<char>(c.offset >> (8 * i));
        TMemoryStream m;
        Load(m, Bytes(file.begin(), file.end()));
        TPackageReader reader(m);
        try {
            reader.Locate();
            EXPECT_EQ(reader.ReadField("title"), "Title");
            reader.ReadReserved();
            TPackageEntry e;
            EXPECT_FALSE(reader.ReadEntry(e));
            EXPECT_EQ(c.message, nullptr) << "accepted";
        } catch (const EReadError& e) {
            ASSERT_NE(c.message, nullptr) << e.Message;
            EXPECT_EQ(e.Message, c.message);
        }
    }
}

// A field with no terminator up to the end of a large file ends in an error
// naming it, after one pass over the file.
TEST(MalformedPackage, FieldThatNeverEnds) {
    std::string file = "MZ" + std::string(3 << 20, 'x');
    file += std::string("\x02\0\0\0", 4);
    TMemoryStream m;
    Load(m, Bytes(file.begin(), file.end()));
    TPackageReader reader(m);
    reader.Locate();
    try {
        reader.ReadField("title");
        ADD_FAILURE() << "a field without its terminator was accepted";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message, "The setup package is damaged: it ends inside the title");
    }
}
