// The .lnk writer and reader: the exact bytes of a small link, acceptance by
// Debian's lnkinfo, and a reader that survives damaged files.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "platform/lnk/shell_link.h"
#include "tests/hosted/hosted_test_util.h"
#include "tests/test_util.h"

namespace {

// C:\a.txt, working folder C:\, no arguments, on a fixed drive.
const char* kSmallLink =
    "4C 00 00 00 01 14 02 00 00 00 00 00 C0 00 00 00 00 00 00 46" // size, CLSID
    "12 00 00 00 00 00 00 00"                                     // HasLinkInfo|HasWorkingDir, attributes
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00" // times
    "00 00 00 00 00 00 00 00 01 00 00 00 00 00"                   // size, icon, show, hot key
    "00 00 00 00 00 00 00 00 00 00"                               // reserved
    "37 00 00 00 1C 00 00 00 01 00 00 00 1C 00 00 00 2D 00 00 00 00 00 00 00 36 00 00 00"
    "11 00 00 00 03 00 00 00 00 00 00 00 10 00 00 00 00"          // VolumeID, empty label
    "43 3A 5C 61 2E 74 78 74 00 00"                               // C:\a.txt, suffix ""
    "03 00 43 3A 5C"                                              // working folder C:\ .
    "00 00 00 00";                                                // terminal block

TEST(ShellLinkTest, SmallLinkBytes) {
    const auto bytes = EncodeShellLink({"C:\\a.txt", "", "C:\\", 3});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(ToHex(*bytes), ToHex(Hex(kSmallLink)));
    const auto back = DecodeShellLink(*bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Target, "C:\\a.txt");
    EXPECT_EQ(back->WorkingFolder, "C:\\");
    EXPECT_EQ(back->Arguments, "");
}

TEST(ShellLinkTest, ArgumentsAndWorkingFolderAreWrittenOnlyWhenGiven) {
    const auto with = DecodeShellLink(*EncodeShellLink({"C:\\p.exe", "/s \xE9", "", 2}));
    ASSERT_TRUE(with);
    EXPECT_EQ(with->Arguments, "/s \xE9");
    EXPECT_EQ(with->WorkingFolder, "");
    EXPECT_EQ(with->DriveType, 2u);
    const auto bytes = *EncodeShellLink({"C:\\p.exe", "", "", 3});
    EXPECT_EQ(bytes[20], lnk::HasLinkInfo);
    // Strings the format cannot hold make the save fail.
    EXPECT_FALSE(EncodeShellLink({std::string("C:\\a\0b", 6), "", "", 3}));
    EXPECT_FALSE(EncodeShellLink({"C:\\x", "", std::string(70000, 'a'), 3}));
}

TEST(ShellLinkTest, DamagedLinksAreRefusedWithoutReadingOutside) {
    const Bytes good = Hex(kSmallLink);
    // Every cut before the string data ends is refused.
    for (size_t n = 0; n + 4 < good.size(); ++n)
        EXPECT_FALSE(DecodeShellLink(Bytes(good.begin(), good.begin() + n))) << n;
    struct Patch {
        size_t at;
        uint8_t value;
    } patches[] = {{0, 0x4D}, {4, 0x02}, {76, 0xFF}, {76 + 16, 0xF0}, {76 + 24, 0x7F},
                   {76 + 12, 0x36}, {131, 0x40}};
    for (const Patch& p : patches) {
        Bytes b = good;
        b[p.at] = p.value;
        EXPECT_FALSE(DecodeShellLink(b)) << p.at;
    }
    // Seeded random damage: any answer is fine, reading outside is not (the
    // sanitizer build checks that).
    TestRandom rng(7);
    for (int i = 0; i < 5000; ++i) {
        Bytes b = good;
        for (int k = 0; k < 3; ++k) b[20 + rng.Next() % (b.size() - 20)] = static_cast<uint8_t>(rng.Next());
        (void)DecodeShellLink(b);
    }
}

TEST(ShellLinkTest, LnkinfoAcceptsOurLinks) {
    if (std::system("command -v lnkinfo >/dev/null 2>&1") != 0) GTEST_SKIP() << "lnkinfo is not installed";
    TempFolder tmp;
    const auto bytes = EncodeShellLink({"c:\\program files\\demo\\demo.exe", "", "c:\\program files\\demo\\", 3});
    WriteAll(tmp / "Demo.lnk", std::string(bytes->begin(), bytes->end()));
    FILE* p = ::popen(("lnkinfo '" + (tmp / "Demo.lnk") + "' 2>&1").c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_NE(out.find("c:\\program files\\demo\\demo.exe"), std::string::npos) << out;
    EXPECT_NE(out.find("Working directory"), std::string::npos) << out;
    EXPECT_NE(out.find("c:\\program files\\demo\\"), std::string::npos) << out;
}

} // namespace
