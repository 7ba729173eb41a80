// The package reader on well-formed, cut-off and hostile packages.
#include "setup/package_reader.h"

#include <gtest/gtest.h>

#include <set>

#include "setup_test_util.h"

using namespace setup_test;

namespace {
void LoadString(TMemoryStream& m, const std::string& s) { Load(m, Bytes(s.begin(), s.end())); }

// Reads a whole package the way the tools do; returns the entries.
std::vector<TPackageEntry> ReadAll(TMemoryStream& file, std::string* title = nullptr) {
    TPackageReader reader(file);
    reader.Locate();
    const std::string t = reader.ReadField("title");
    if (title) *title = t;
    reader.ReadReserved();
    std::vector<TPackageEntry> entries;
    TPackageEntry e;
    while (reader.ReadEntry(e)) entries.push_back(e);
    return entries;
}
} // namespace

TEST(PackageReader, ReadsEveryItemAndStandsBehindEach) {
    TEntry a{.Target = "<p>\\Demo\\demo.exe", .RunCode = '2',
             .Shortcuts = {"?Demo", "", "Demo", " spaced ", ""}, .Replace = "1Demo program",
             .Content = "program bytes"};
    TEntry b{.Target = "  <w>\\x.ini ", .Replace = "", .Content = ""};
    const std::string pkgBytes = Package("Demo Product", {a, b});
    TMemoryStream file;
    LoadString(file, pkgBytes);

    TPackageReader reader(file);
    reader.Locate();
    EXPECT_EQ(reader.PackageStart(), 18);
    EXPECT_EQ(reader.PackageEnd(), static_cast<int64_t>(pkgBytes.size()) - 4);
    EXPECT_EQ(reader.ReadField(), "Demo Product");
    reader.ReadReserved();
    EXPECT_EQ(reader.ReadField(), a.Target);
    EXPECT_EQ(reader.ReadRunCode(), 2);
    for (const std::string& s : a.Shortcuts) EXPECT_EQ(reader.ReadField(), s); // blanks kept
    EXPECT_EQ(reader.ReadField(), "1Demo program");
    const uint32_t size = reader.ReadBlockSize();
    EXPECT_EQ(size, Block(a.Content).size());
    TMemoryStream block;
    reader.ReadBlock(size, block);
    EXPECT_EQ(Str(Contents(block)), Block(a.Content));
    EXPECT_EQ(block.Position(), 0);

    // The second entry has an empty block: nothing is consumed for it and the
    // end marker follows directly.
    TPackageEntry e;
    ASSERT_TRUE(reader.ReadEntry(e));
    EXPECT_EQ(e.TargetPath, "  <w>\\x.ini ");
    EXPECT_EQ(e.BlockSize, 0u);
    EXPECT_FALSE(reader.ReadEntry(e));
    EXPECT_EQ(reader.BytesLeft(), 0);
}

// Fields are scanned through a 256-byte piece; a terminator on either side of
// a piece boundary, and a field longer than several pieces, must come out
// whole and leave the stream right behind the `|`.
TEST(PackageReader, FieldsAcrossPieceBoundaries) {
    for (size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 511u, 512u, 1000u}) {
        const std::string value(length, 'v');
        TEntry e{.Target = "c:\\" + value, .Shortcuts = {value, "", "", "", ""},
                 .Content = "after the fields"};
        TMemoryStream file;
        LoadString(file, Package(value, {e}));
        TMemoryStream block;
        TPackageReader reader(file);
        reader.Locate();
        EXPECT_EQ(reader.ReadField(), value) << length;
        reader.ReadReserved();
        TPackageEntry got;
        ASSERT_TRUE(reader.ReadEntry(got)) << length;
        EXPECT_EQ(got.TargetPath, "c:\\" + value);
        EXPECT_EQ(got.Shortcuts[0], value);
        file.SetPosition(got.BlockOffset);
        reader.ReadBlock(got.BlockSize, block);
        EXPECT_EQ(Str(Contents(block)), Block(e.Content)) << length;
    }
}

TEST(PackageReader, RunCodeMustBeADigit) {
    for (char c : {'x', '/', ':', ' ', '|'}) {
        TEntry e{.Target = "c:\\a", .RunCode = c};
        TMemoryStream file;
        LoadString(file, Package("T", {e}));
        try {
            ReadAll(file);
            ADD_FAILURE() << "run code " << c;
        } catch (const EConvertError& x) {
            EXPECT_EQ(x.Message, std::string("'") + c + "' is not a valid integer value");
        }
    }
}

// Cutting a good package anywhere before its end marker (and moving the
// trailer behind the cut) must always end in an EReadError that names the
// item, never in a hang, a crash or a quiet success.
TEST(PackageReader, CutAnywhereGivesAClearError) {
    TEntry a{.Target = "<p>\\a.txt", .RunCode = '1', .Shortcuts = {"d", "s", "p", "m", "t"},
             .Replace = "1ask", .Content = "some content to store"};
    const std::string image = "IMG";
    const std::string whole = Package("Title", {a}, image);
    const size_t packageEnd = whole.size() - 4;
    std::set<std::string> items;
    for (size_t cut = image.size(); cut < packageEnd; ++cut) {
        const std::string bytes = whole.substr(0, cut) + LE32(uint32_t(image.size()));
        TMemoryStream file;
        LoadString(file, bytes);
        try {
            ReadAll(file);
            ADD_FAILURE() << "no error for a cut at " << cut;
        } catch (const EReadError& x) {
            items.insert(x.Message);
        }
    }
    const std::set<std::string> expected = {
        "The setup package is damaged: it ends inside the title",
        "The setup package is damaged: it ends inside the reserved byte",
        "The setup package is damaged: it ends inside the target path",
        "The setup package is damaged: it ends inside the run code",
        "The setup package is damaged: it ends inside the Desktop field",
        "The setup package is damaged: it ends inside the Startup field",
        "The setup package is damaged: it ends inside the Programs field",
        "The setup package is damaged: it ends inside the Start Menu field",
        "The setup package is damaged: it ends inside the SendTo field",
        "The setup package is damaged: it ends inside the replace field",
        "The setup package is damaged: it ends inside the block size",
        "Stream read error", // the block
    };
    EXPECT_EQ(items, expected);
}

TEST(PackageReader, TrailerMustPointIntoTheFile) {
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {"", "No setup package: the file is shorter than the package trailer"},
        {std::string("\0\0\0", 3), "No setup package: the file is shorter than the package trailer"},
        {"abc" + LE32(4), "No setup package: the package trailer points outside the file"},
        {"abc" + LE32(0xFFFFFFFFu), "No setup package: the package trailer points outside the file"},
        // Pointing at the trailer itself: an empty package, cut off in the title.
        {"abc" + LE32(3), "The setup package is damaged: it ends inside the title"},
    };
    for (const auto& c : cases) {
        TMemoryStream file;
        LoadString(file, c.bytes);
        try {
            ReadAll(file);
            ADD_FAILURE() << c.message;
        } catch (const EReadError& x) {
            EXPECT_EQ(x.Message, c.message);
        }
    }
}

// A hostile block size is refused before anything is allocated: with memory
// streams capped far below it, the error is still "Stream read error", not
// "Out of memory".
TEST(PackageReader, BlockSizeCheckedBeforeAllocation) {
    const int64_t saved = TMemoryStream::MaxCapacity;
    TMemoryStream::MaxCapacity = 1 << 20;
    for (uint32_t size : {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 101u}) {
        TEntry e{.Target = "c:\\a", .RawBlock = std::string(99, 'b'), .BlockSizeField = size};
        TMemoryStream file;
        LoadString(file, Package("T", {e}));
        // 99 bytes of block and the end marker remain: 101 is one too many.
        try {
            ReadAll(file);
            ADD_FAILURE() << size;
        } catch (const EReadError& x) {
            EXPECT_EQ(x.Message, "Stream read error");
        }
    }
    TMemoryStream::MaxCapacity = saved;
}
