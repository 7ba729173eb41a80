// The win32 face against the real API (run under Wine by the cross build):
// the sharing modes of TFileStream, the registry with its leading `\` and
// value types, folders and files, and a shell link saved by the system.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/file_stream.h"
#include "platform/win32/win32_system.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef DeleteFile
#undef RegCreateKey
#undef RegQueryValue

namespace {
// A fresh folder under the system's temporary folder, removed afterwards.
class Win32FaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        dir_ = std::string(temp) + "sqz_face_" + std::to_string(GetCurrentProcessId()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ASSERT_TRUE(sys_.CreateFolder(dir_));
    }
    void TearDown() override {
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA((dir_ + "\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do DeleteFileA((dir_ + "\\" + found.cFileName).c_str());
            while (FindNextFileA(h, &found));
            FindClose(h);
        }
        RemoveDirectoryA(dir_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    }
    std::string Path(const char* name) const { return dir_ + "\\" + name; }

    static constexpr const char* kKey = "Software\\SqueezerFaceTest";
    TWin32System sys_;
    std::string dir_;
};

HANDLE Hold(const std::string& path, DWORD share) {
    return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

TEST_F(Win32FaceTest, SharingModesAreTheSystems) {
    {
        TFileStream f(Path("held"), fmCreate);
        f.WriteBuffer("0123456789", 10);
    }
    // Another process holding the file with full sharing: an exclusive open
    // is refused (the installer's "File currently in use"), a shared
    // read-only open (the installer reading itself) is not.
    HANDLE other = Hold(Path("held"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    EXPECT_THROW(TFileStream(Path("held"), fmOpenReadWrite | fmShareExclusive), EFOpenError);
    EXPECT_THROW(TFileStream(Path("held"), fmCreate), EFCreateError);
    EXPECT_NO_THROW(TFileStream(Path("held"), fmOpenRead | fmShareDenyNone));
    CloseHandle(other);

    // While we hold it exclusively, nobody else gets in.
    TFileStream mine(Path("held"), fmOpenReadWrite | fmShareExclusive);
    EXPECT_EQ(Hold(Path("held"), FILE_SHARE_READ | FILE_SHARE_WRITE), INVALID_HANDLE_VALUE);
    // Our own file is opened read-only with full sharing, so that others may
    // still write the installer while it runs.
    { TFileStream created(Path("self"), fmCreate); }
    TFileStream reader(Path("self"), fmOpenRead | fmShareDenyNone);
    HANDLE writer = Hold(Path("self"), FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST_F(Win32FaceTest, SeekSizeAndTruncateKeepThePosition) {
    TFileStream f(Path("f"), fmCreate);
    f.WriteBuffer("abcdefghij", 10);
    EXPECT_EQ(f.Size(), 10);
    EXPECT_EQ(f.Position(), 10);
    f.SetSize(4);
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(f.Position(), 4); // lowered to the new end
    f.SetPosition(1);
    f.SetSize(8);
    EXPECT_EQ(f.Position(), 1);
    char buf[4];
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 3), "bcd");
    EXPECT_EQ(f.Seek(0, TSeekOrigin::soEnd), 8);
}

TEST_F(Win32FaceTest, FilesAndFolders) {
    EXPECT_EQ(sys_.FileAttributes(Path("none")), 0xFFFFFFFFu);
    EXPECT_TRUE(sys_.FileAttributes(dir_) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(sys_.CreateFolder(Path("sub")));
    EXPECT_FALSE(sys_.CreateFolder(Path("sub"))); // exists already
    RemoveDirectoryA(Path("sub").c_str());
    { auto f = sys_.OpenFile(Path("x.txt"), fmCreate); }
    EXPECT_FALSE(sys_.FileAttributes(Path("x.txt")) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(sys_.DeleteFile(Path("x.txt")));
    EXPECT_FALSE(sys_.DeleteFile(Path("x.txt")));
    try {
        sys_.OpenFile(Path("missing\\x.txt"), fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message, "Cannot create file " + Path("missing\\x.txt"));
    }
}

TEST_F(Win32FaceTest, EnvironmentFacts) {
    const std::string own = sys_.OwnPath();
    ASSERT_GT(own.size(), 4u);
    EXPECT_EQ(own[1], ':');
    EXPECT_EQ(own.substr(own.size() - 4), ".exe");
    const uint32_t platform = sys_.PlatformId();
    EXPECT_TRUE(platform == 1 || platform == 2) << platform;
    EXPECT_EQ(sys_.DriveType(own.substr(0, 2) + "\\"), 3u); // a fixed drive under Wine
    const TLocalDate d = sys_.LocalDate();
    EXPECT_GE(d.Year, 2000);
    EXPECT_TRUE(d.Month >= 1 && d.Month <= 12 && d.Day >= 1 && d.Day <= 31);
}

TEST_F(Win32FaceTest, RegistryStripsTheLeadingBackslashAndKeepsTypes) {
    const std::string key = std::string("\\") + kKey + "\\Inner";
    EXPECT_TRUE(sys_.RegCreateKey(TRootKey::CurrentUser, key));
    EXPECT_TRUE(sys_.RegSetString(TRootKey::CurrentUser, key, "DisplayName", "Demo App"));
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(sys_.RegQueryValue(TRootKey::CurrentUser, key, "DisplayName", type, data));
    EXPECT_EQ(type, 1u); // REG_SZ
    EXPECT_EQ(data, "Demo App");
    // Stored with its terminating zero.
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kKey) + "\\Inner").c_str(), 0,
                            KEY_READ | KEY_SET_VALUE, &h),
              ERROR_SUCCESS);
    DWORD size = 0;
    RegQueryValueExA(h, "DisplayName", nullptr, nullptr, nullptr, &size);
    EXPECT_EQ(size, 9u);
    const DWORD number = 7;
    RegSetValueExA(h, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    RegCloseKey(h);
    ASSERT_TRUE(sys_.RegQueryValue(TRootKey::CurrentUser, key, "Number", type, data));
    EXPECT_EQ(type, 4u); // REG_DWORD, for the run to refuse
    EXPECT_FALSE(sys_.RegQueryValue(TRootKey::CurrentUser, key, "Missing", type, data));
    EXPECT_FALSE(sys_.RegQueryValue(TRootKey::CurrentUser, key + "\\Nope", "X", type, data));
    RegDeleteKeyA(HKEY_CURRENT_USER, (std::string(kKey) + "\\Inner").c_str());
}

TEST_F(Win32FaceTest, ShellLinkIsSavedBySystemObject) {
    sys_.InitializeCom();
    const std::string link = Path("Demo App.lnk");
    sys_.SaveShellLink(link, "c:\\demo\\demo.exe", "", "c:\\demo\\");
    FILE* f = std::fopen(link.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[4] = {};
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    std::fclose(f);
    ASSERT_GE(all.size(), 4u);
    std::copy(all.begin(), all.begin() + 4, head);
    EXPECT_EQ(head[0], 0x4C); // the shell link header's size, 0x4C
    EXPECT_EQ(head[1], 0);
    EXPECT_NE(all.find("demo.exe"), std::string::npos);
}
