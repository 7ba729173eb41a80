// The in-process face itself: the Windows-like rules the installer tests
// lean on (path matching, sharing, answers, registry types).
#include "platform/test/test_system.h"

#include <gtest/gtest.h>

#include "platform/file_stream.h"

// Lookups ignore case and doubled backslashes; PutFile also makes the file's folders, a trailing
// backslash still names a folder, and StoredName returns the spelling PutFile used.
TEST(TestFace, PathsMatchLikeWindows) {
    TTestSystem sys;
    sys.PutFile("C:\\Program Files\\Tools\\Viewer.exe", "v");
    for (const char* p : {"c:\\program files\\tools\\viewer.exe",
                          "C:\\Program Files\\\\Tools\\VIEWER.EXE"})
        EXPECT_EQ(sys.FileBytes(p), "v") << p;
    EXPECT_EQ(sys.FileAttributes("c:\\program files\\tools\\"), win::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(sys.FileAttributes("c:\\"), win::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(sys.FileAttributes("c:\\nothing"), win::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(sys.StoredName("c:\\program files\\tools"), "C:\\Program Files\\Tools");
    EXPECT_FALSE(sys.CreateFolder("c:\\missing\\child")); // parents are not made
    EXPECT_TRUE(sys.CreateFolder("\\\\server\\share\\x"));
}

TEST(TestFace, SharingRules) {
    TTestSystem sys;
    sys.PutFile("c:\\f", "data");
    {
        // Shared readers coexist, but an exclusive open or a delete fails while either is open;
        // both close when the block ends.
        auto shared = sys.OpenFile("c:\\f", fmOpenRead | fmShareDenyNone);
        EXPECT_THROW(sys.OpenFile("c:\\f", fmOpenReadWrite | fmShareExclusive), EFOpenError);
        auto second = sys.OpenFile("c:\\f", fmOpenRead | fmShareDenyNone);
        EXPECT_FALSE(sys.DeleteFile("c:\\f"));
    }
    {
        auto mine = sys.OpenFile("c:\\f", fmOpenReadWrite | fmShareExclusive);
        EXPECT_THROW(sys.OpenFile("c:\\f", fmOpenRead | fmShareDenyNone), EFOpenError);
    }
    // HoldOpen acts as another process keeping the file: exclusive opens, fmCreate and deletion
    // fail until HoldOpen(..., false) lets go.
    sys.HoldOpen("c:\\f");
    EXPECT_THROW(sys.OpenFile("c:\\f", fmOpenReadWrite | fmShareExclusive), EFOpenError);
    EXPECT_THROW(sys.OpenFile("c:\\f", fmCreate), EFCreateError);
    EXPECT_FALSE(sys.DeleteFile("c:\\f"));
    sys.HoldOpen("c:\\f", false);
    EXPECT_TRUE(sys.DeleteFile("c:\\f"));
    EXPECT_THROW(sys.OpenFile("c:\\nofolder\\f", fmCreate), EFCreateError);
}

TEST(TestFace, AnswersAndRegistry) {
    TTestSystem sys;
    // Answers are used up one per box, in order; Boxes records every box with the answer it got,
    // defaults included.
    sys.Answers = {win::IDYES};
    EXPECT_EQ(sys.MessageBox("q", "c", 0x40024), win::IDYES);
    EXPECT_EQ(sys.MessageBox("q", "c", 0x40024), win::IDNO); // none left
    // Once Answers is empty the default follows the style: IDOK here, IDNO for the style above.
    EXPECT_EQ(sys.MessageBox("r", "c", 0x40000), win::IDOK);
    ASSERT_EQ(sys.Boxes.size(), 3u);
    EXPECT_EQ(sys.Boxes[1].Answer, win::IDNO);

    EXPECT_FALSE(sys.RegSetString(TRootKey::LocalMachine, "\\A\\B", "v", "x")); // no key yet
    EXPECT_TRUE(sys.RegCreateKey(TRootKey::LocalMachine, "\\A\\B"));
    // Key paths ignore case and the leading backslash, and value names ignore case, so this fills
    // the key created above under the name later queried as v.
    EXPECT_TRUE(sys.RegSetString(TRootKey::LocalMachine, "a\\b", "V", "x"));
    uint32_t type = 0;
    std::string data;
    EXPECT_TRUE(sys.RegQueryValue(TRootKey::LocalMachine, "\\A\\B", "v", type, data));
    EXPECT_EQ(type, win::REG_SZ);
    EXPECT_EQ(data, "x");
    EXPECT_FALSE(sys.RegQueryValue(TRootKey::CurrentUser, "\\A\\B", "v", type, data));
    // Writes and new keys are then refused, while opening an existing key still succeeds.
    sys.FailRegistryWrites = true;
    EXPECT_FALSE(sys.RegSetString(TRootKey::LocalMachine, "\\A\\B", "v", "y"));
    EXPECT_FALSE(sys.RegCreateKey(TRootKey::LocalMachine, "\\A\\C"));
    EXPECT_TRUE(sys.RegCreateKey(TRootKey::LocalMachine, "\\A\\B")); // existing keys open
}
