// mksetup's parts: the manifest parser and its refusals, the package writer
// read back by the installer's reader, and where extraction puts each file.
#include <gtest/gtest.h>

#include "setup/package_reader.h"
#include "tests/hosted/hosted_test_util.h"
#include "tests/test_util.h"
#include "tools/extract_path.h"
#include "tools/manifest.h"
#include "tools/package_writer.h"

namespace {

// Writes two real source files, because Parse resolves sources against tmp and refuses unreadable
// ones. Messages are prefixed with "m.ini".
class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteAll(tmp / "files/a.txt", "A");
        WriteAll(tmp / "files/b.txt", "B");
    }
    TManifest Parse(const std::string& text) { return ParseManifest(text, "m.ini", tmp.Path()); }
    TempFolder tmp;
};

TEST_F(ManifestTest, ValuesDefaultsAndQuotes) {
    // The text covers a byte-order mark, ';' and '#' comments, section and key names in any case,
    // trimmed values, and quoted values.
    const TManifest m = Parse(
        "\xEF\xBB\xBF; a comment\r\n"
        "# another\r\n"
        "[Setup]\r\n"
        "  Title =   Demo \xE9 App  \r\n"
        "\r\n"
        "[entry]\n"
        "source = files/a.txt\n"
        "target = <p>\\Demo\\a.txt\n"
        "desktop = \"?Demo \"\n"
        "startup = \"\"\n"
        "REPLACE = 1Replace the old a.txt?\n"
        "method = RLE\n"
        "[entry]\n"
        "source=files/b.txt\n"
        "target=\"  <w>\\b.txt\"\n"
        "run=2\n"
        "sendto=\"x\n");
    // Outer blanks are trimmed and inner ones kept.
    EXPECT_EQ(m.Title, "Demo \xE9 App");
    ASSERT_EQ(m.Entries.size(), 2u);
    const TManifestEntry& a = m.Entries[0];
    // Line is the [entry] header's line: the BOM and comment line is 1, and [entry] is 6.
    EXPECT_EQ(a.Line, 6);
    // Source becomes the manifest folder joined with the given relative path.
    EXPECT_EQ(a.Source, tmp / "files/a.txt");
    EXPECT_EQ(a.Target, "<p>\\Demo\\a.txt");
    EXPECT_EQ(a.RunCode, 0);
    // Quotes keep leading and trailing blanks, and "" gives an empty shortcut. desktop fills slot
    // 0, startup slot 1 and sendto slot 4.
    EXPECT_EQ(a.Shortcuts[0], "?Demo ");
    EXPECT_EQ(a.Shortcuts[1], "");
    EXPECT_EQ(a.Replace, "1Replace the old a.txt?");
    // RLE maps to 1. An entry without a method gets 4 and one without replace gets "0", as entry b
    // shows.
    EXPECT_EQ(a.Method, 1);
    const TManifestEntry& b = m.Entries[1];
    EXPECT_EQ(b.Target, "  <w>\\b.txt");
    EXPECT_EQ(b.RunCode, 2);
    EXPECT_EQ(b.Shortcuts[4], "\"x"); // one quote is not a quoted value
    EXPECT_EQ(b.Replace, "0");
    EXPECT_EQ(b.Method, 4); // LH5
}

TEST_F(ManifestTest, RefusalsNameTheLine) {
    const std::string entry = "[entry]\nsource = files/a.txt\ntarget = <p>\\a.txt\n";
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"[setup]\ntitle = a|b\n", "m.ini:2: a value may not contain '|'"},
        {entry + "desktop = x|y\n", "m.ini:4: a value may not contain '|'"},
        {entry + "run = 10\n", "m.ini:4: the run code must be one digit 0-9, not '10'"},
        {entry + "run = x\n", "m.ini:4: the run code must be one digit"},
        {entry + "run =\n", "m.ini:4: the run code must be one digit"},
        {"[entry]\nsource = files/a.txt\ntarget = \n", "m.ini:3: the target is empty"},
        {"[entry]\nsource = files/a.txt\ntarget = \"  \t\"\n", "m.ini:3: the target is empty"},
        {"[entry]\nsource = files/a.txt\n\n[entry]\n", "m.ini:1: this entry has no target"},
        {"[entry]\ntarget = x\n", "m.ini:1: this entry has no source"},
        {"[entry]\nsource = files/none.txt\n", "m.ini:2: cannot read the source file"},
        {"[entry]\nsource = files\n", "m.ini:2: cannot read the source file"},
        {entry + "colour = red\n", "m.ini:4: unknown key 'colour'"},
        {"[setup]\nname = x\n", "m.ini:2: unknown key 'name' in [setup]"},
        {entry + "method = lh5\n", "m.ini:4: unknown method 'lh5'"},
        {entry + "method = CUS\n", "m.ini:4: unknown method 'CUS'"},
        {entry + "target = again\n", "m.ini:4: 'target' is given twice"},
        {"title = x\n", "m.ini:1: 'title' comes before any"},
        {"[setup]\njust text\n", "m.ini:2: expected a [section] or key = value"},
        {"[files]\n", "m.ini:1: unknown section [files]"},
        {"[setup\n", "m.ini:1: a section line must end with ]"},
        {entry + "[setup]\n", "m.ini:4: [setup] must come before the first [entry]"},
        {"[setup]\n[setup]\n", "m.ini:2: a second [setup] section"},
    };
    for (const Case& c : cases) {
        try {
            Parse(c.text);
            ADD_FAILURE() << "accepted:\n" << c.text;
        } catch (const EManifestError& e) {
            EXPECT_EQ(e.Message.rfind(c.message, 0), 0u) << e.Message;
        }
    }
}

TEST(PackageWriterTest, ReaderGetsBackEveryField) {
    TMemoryStream out;
    const Bytes stub = Hex("4D 5A 90 00 03");
    // A five-byte stub goes ahead of the package so the end marker must record where the package
    // starts.
    out.WriteBuffer(stub.data(), 5);
    TPackageWriter w(out);
    w.Begin("Title \xE9");
    TMemoryStream a, empty;
    Load(a, Bytes(300, 'a'));
    TPackageEntryFields f{"<p>\\A\\a.txt", 3, {"?D", "S", "", "SM", "ST"}, "1Replace?"};
    const TCompressResult r = w.AddEntry(f, a, 300, 1 /* RLE */);
    EXPECT_EQ(r.MethodIndex, 1);
    w.AddEntry({"x", 0, {}, ""}, empty, 0, 4);
    w.Finish();

    const Bytes all = Contents(out);
    // The last five bytes are a marker byte and the start offset 5 as a little-endian 32-bit
    // number.
    EXPECT_EQ(ToHex(Bytes(all.end() - 5, all.end())), "7C 05 00 00 00"); // end marker, offset 5
    TPackageReader reader(out);
    // Locate finds the package from the end. The fields are then read in writing order: title,
    // reserved field, entries.
    reader.Locate();
    EXPECT_EQ(reader.ReadField(), "Title \xE9");
    reader.ReadReserved();
    TPackageEntry e;
    ASSERT_TRUE(reader.ReadEntry(e));
    EXPECT_EQ(e.TargetPath, f.Target);
    EXPECT_EQ(e.RunCode, 3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(e.Shortcuts[i], f.Shortcuts[i]);
    EXPECT_EQ(e.ReplaceField, "1Replace?");
    EXPECT_EQ(e.BlockSize, r.BlockSize);
    TMemoryStream block, expanded;
    out.SetPosition(e.BlockOffset);
    block.CopyFrom(out, e.BlockSize);
    block.SetPosition(0);
    TSqueezer sq(nullptr);
    sq.ExpandBlock(expanded, block);
    EXPECT_EQ(Contents(expanded), Bytes(300, 'a'));
    out.SetPosition(e.BlockOffset + e.BlockSize);
    ASSERT_TRUE(reader.ReadEntry(e));
    EXPECT_EQ(e.TargetPath, "x");
    // Empty content yields a zero-size block.
    EXPECT_EQ(e.BlockSize, 0u); // an empty file gives an empty block
    // After the last entry ReadEntry returns false.
    EXPECT_FALSE(reader.ReadEntry(e));
}

// Each call breaks one rule: a '|' in the title, an empty target, run code 10, and a '|' in a
// shortcut.
TEST(PackageWriterTest, RefusesWhatTheFormatCannotHold) {
    TMemoryStream out, content;
    TPackageWriter w(out);
    EXPECT_THROW(w.Begin("a|b"), EPackageWriteError);
    EXPECT_THROW(w.AddEntry({"", 0, {}, "0"}, content, 0, 0), EPackageWriteError);
    EXPECT_THROW(w.AddEntry({"x", 10, {}, "0"}, content, 0, 0), EPackageWriteError);
    EXPECT_THROW(w.AddEntry({"x", 0, {"", "", "a|", "", ""}, "0"}, content, 0, 0), EPackageWriteError);
}

TEST(ExtractPathTest, MirrorsTargetsAndNeverClimbsOut) {
    // Known placeholders become lower-case folders, while an unknown one such as <u> stays as
    // text. D: becomes drive-d, and a NUL cuts the target. A leading separator or server name is
    // dropped into a relative path. ".." is resolved but refused when it would leave the first
    // component or leave no file name, as "<p>\..\x" and "<p>\Demo\.." show.
    struct Case {
        std::string target;
        const char* path; // nullptr: refused
    } cases[] = {
        {"<p>\\Demo\\demo.exe", "p/Demo/demo.exe"},
        {" \t<W>\\System\\x.dll\r\n", "w/System/x.dll"},
        {"<c>\\\\readme.txt", "c/readme.txt"},
        {"<S>\\Shared.dll", "s/Shared.dll"},
        {"<u>\\a.txt", "<u>/a.txt"},
        {"D:\\Data\\notes.txt", "drive-d/Data/notes.txt"},
        {"\\Data\\Notes.txt", "Data/Notes.txt"},
        {"Data/./Notes.txt", "Data/Notes.txt"},
        {"<p>\\A\\..\\b.txt", "p/b.txt"},
        {std::string("<p>\\a.txt\0\\..\\..\\x", 19), "p/a.txt"},
        {"<p>\\..\\x", nullptr},
        {"..\\..\\etc\\passwd", nullptr},
        {"C:\\..\\x", nullptr},
        {"/etc/passwd", "etc/passwd"},
        {"\\\\server\\share\\x", "server/share/x"},
        {"<p>", nullptr},
        {"<p>\\Demo\\..", nullptr},
        {"\\", nullptr},
    };
    for (const Case& c : cases) {
        std::string why;
        // why is filled only when the target is refused.
        const auto parts = ExtractPath(c.target, why);
        if (!c.path) {
            EXPECT_FALSE(parts) << c.target;
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(parts) << c.target << ": " << why;
        std::string joined;
        // The parts are joined with '/' so one string comparison checks them all.
        for (const std::string& p : *parts) joined += (joined.empty() ? "" : "/") + p;
        EXPECT_EQ(joined, c.path) << c.target;
    }
}

} // namespace
