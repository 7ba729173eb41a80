// Target paths: place-holders, the unique name, the drive rule, folder
// creation, the system folders from the registry, and the path text helpers.
#include "setup/target_path.h"

#include <gtest/gtest.h>

#include "setup_test_util.h"

using namespace setup_test;

namespace {
// A run state as start-up leaves it for an installer at `own`.
struct Resolver {
    explicit Resolver(const std::string& own = "C:\\Setup\\setup.exe") : run(sys) {
        run.ReportedOwnPath = own;
        run.OwnPath = LowerAscii(own);
        run.SourceFolder = FolderPart(run.OwnPath, nullptr);
        run.WindowsFolder = "c:\\winnt";
        run.ProgramFilesFolder = "C:\\Program Files";
        sys.PutFolder("C:\\Program Files");
        sys.PutFolder("c:\\winnt\\system");
    }
    std::string operator()(const std::string& raw) { return ResolveTargetPath(run, raw); }

    TTestSystem sys;
    TInstallRun run;
};
} // namespace

TEST(UniqueName, DaysSince1899Times100000InHex) {
    const struct {
        TLocalDate date;
        const char* name;
    } cases[] = {
        {{1899, 12, 30}, "00000000"},
        {{1900, 1, 1}, "00030D40"},   // day 2
        {{2000, 1, 1}, "D9B640C0"},   // day 36,526: past 2^31
        {{2017, 8, 2}, "FFFEF920"},   // day 42,949: the last with 8 digits
        {{2017, 8, 3}, "100007FC0"},  // day 42,950: needs a ninth digit
        {{2024, 2, 29}, "10E502260"}, // day 45,351 (a leap day)
    };
    for (const auto& c : cases) EXPECT_EQ(UniqueName(c.date), c.name) << c.date.Year;
}

TEST(ResolveTargetPath, Examples) {
    const struct {
        const char* raw;
        const char* resolved;
    } cases[] = {
        {"<P>\\Tools\\Viewer.exe", "c:\\program files\\tools\\viewer.exe"},
        {"<s>\\Shared.dll", "c:\\winnt\\system\\shared.dll"},
        {"<W>\\App.ini", "c:\\winnt\\app.ini"},
        {"<c>\\Readme.txt", "c:\\setup\\\\readme.txt"}, // SourceFolder ends in `\` already
        {" \t<p>\\Tools\\Viewer.exe\t \r\n", "c:\\program files\\tools\\viewer.exe"},
        {"\\Data\\Notes.txt", "c:\\data\\notes.txt"},
        {"Data\\Notes.txt", "c:\\data\\notes.txt"},
        {"E:\\Other\\X.txt", "e:\\other\\x.txt"},
        {"<p>\\<U>\\log<u>.txt", "c:\\program files\\d9b640c0\\log<u>.txt"},
        {"<p>\\A<c>.txt", "c:\\program files\\a<c>.txt"}, // prefixes only at the start
        {"x<p>", "c:\\x<p>"},
    };
    for (const auto& c : cases) {
        Resolver r;
        EXPECT_EQ(r(c.raw), c.resolved) << c.raw;
    }
}

TEST(ResolveTargetPath, DriveOfTheInstaller) {
    const struct {
        const char* own;
        const char* raw;
        const char* resolved;
    } cases[] = {
        {"D:\\Setup\\setup.exe", "\\Data\\Notes.txt", "d:\\data\\notes.txt"},
        {"D:\\Setup\\setup.exe", "Data\\Notes.txt", "d:\\data\\notes.txt"},
        // A network path: the share root, not its two backslashes alone.
        {"\\\\Server\\Share\\Setup\\setup.exe", "\\Data\\Notes.txt",
         "\\\\server\\share\\data\\notes.txt"},
        {"\\\\Server\\Share\\setup.exe", "Notes.txt", "\\\\server\\share\\notes.txt"},
    };
    for (const auto& c : cases) {
        Resolver r(c.own);
        EXPECT_EQ(r(c.raw), c.resolved) << c.own << " " << c.raw;
    }
    Resolver unc("\\\\Server\\Share\\setup.exe");
    unc("\\New\\Folder\\x.txt");
    EXPECT_EQ(unc.sys.CreatedFolders,
              (std::vector<std::string>{"\\\\Server\\Share\\New", "\\\\Server\\Share\\New\\Folder"}));
}

TEST(ResolveTargetPath, PrefixKeepsAtMost255Characters) {
    Resolver r;
    const std::string tail = "\\" + std::string(299, 'n');
    EXPECT_EQ(r("<p>" + tail), "c:\\program files" + LowerAscii(tail.substr(0, 255)));
    EXPECT_EQ(r("<u>" + tail), "c:\\d9b640c0" + tail.substr(0, 255));
}

// Missing folders are made outermost first with the path's letter case;
// existing ones are left alone; the file's own name is never made a folder.
TEST(ResolveTargetPath, CreatesOnlyMissingFoldersOutermostFirst) {
    Resolver r;
    r.sys.PutFolder("c:\\program files\\tools");
    EXPECT_EQ(r("<p>\\TOOLS\\Sub\\Deep\\Viewer.exe"), "c:\\program files\\tools\\sub\\deep\\viewer.exe");
    EXPECT_EQ(r.sys.CreatedFolders,
              (std::vector<std::string>{"C:\\Program Files\\TOOLS\\Sub",
                                        "C:\\Program Files\\TOOLS\\Sub\\Deep"}));
    EXPECT_EQ(r.sys.StoredName("c:\\program files\\tools"), "c:\\program files\\tools");
    EXPECT_FALSE(r.sys.IsFolder("c:\\program files\\tools\\sub\\deep\\viewer.exe"));
}

TEST(EnsureFolder, NeverABareDriveAndTrailBytesCount) {
    TTestSystem sys;
    EnsureFolder(sys, "c:\\");
    EnsureFolder(sys, "c:");
    EnsureFolder(sys, "x");
    EXPECT_TRUE(sys.CreatedFolders.empty());

    // "C:\Dir\" followed by a double-byte character whose second byte is 0x5C:
    // that byte is part of the name, not a trailing `\`.
    const std::string dbcs = std::string("C:\\Dir\\") + char(0x81) + char(0x5C);
    sys.LeadBytes = {0x81};
    EnsureFolder(sys, dbcs);
    EXPECT_EQ(sys.CreatedFolders, (std::vector<std::string>{"C:\\Dir", dbcs}));

    TTestSystem single; // in a single-byte code page the same `\` is trailing
    EnsureFolder(single, dbcs);
    EXPECT_EQ(single.CreatedFolders,
              (std::vector<std::string>{"C:\\Dir", dbcs.substr(0, dbcs.size() - 1)}));
}

// "<c>" of an installer on a floppy or CD-ROM is c:\ (checked through the
// whole run, since start-up decides it).
TEST(ResolveTargetPath, RemovableAndCdromSourceIsC) {
    for (const char* own : {"A:\\setup.exe", "D:\\Setup\\setup.exe"}) {
        TTestSystem sys;
        SetUpMachine(sys);
        sys.OwnPathValue = own;
        sys.DriveTypes = {{'a', win::DRIVE_REMOVABLE}, {'d', win::DRIVE_CDROM}};
        EXPECT_EQ(RunPackage(sys, Package("", {TEntry{.Target = "<c>\\Readme.txt", .RunCode = '1',
                                                .Content = "r"}})),
                  0);
        EXPECT_EQ(sys.ShellExecuted, std::vector<std::string>{"c:\\\\readme.txt"}) << own;
        EXPECT_EQ(sys.FileBytes("c:\\readme.txt"), "r");
    }
}

TEST(LoadSystemFolders, ByPlatform) {
    const struct {
        uint32_t platform;
        const char* windows;
        const char* programFiles;
    } cases[] = {
        {1, "C:\\WIN95", "C:\\Program Files (95)"}, // kept as stored
        {2, "c:\\winnt", "c:\\Program files"},      // lower-cased; no NT ProgramFilesDir
        {3, "c:\\Windows", "c:\\Program files"},    // nothing read
    };
    for (const auto& c : cases) {
        TTestSystem sys;
        sys.PutValue(TRootKey::LocalMachine, k95Key, "SystemRoot", win::REG_SZ, "C:\\WIN95");
        sys.PutValue(TRootKey::LocalMachine, k95Key, "ProgramFilesDir", win::REG_EXPAND_SZ,
                     std::string("C:\\Program Files (95)\0junk", 26));
        sys.PutValue(TRootKey::LocalMachine, kNtKey, "SystemRoot", win::REG_SZ, "C:\\WINNT");
        TInstallRun run(sys);
        run.PlatformId = c.platform;
        LoadSystemFolders(run);
        EXPECT_EQ(run.WindowsFolder, c.windows) << c.platform;
        EXPECT_EQ(run.ProgramFilesFolder, c.programFiles) << c.platform;
    }
}

TEST(LoadSystemFolders, MissingKeysGiveDefaultsAndWrongTypesFail) {
    TTestSystem sys;
    TInstallRun run(sys);
    run.PlatformId = 2;
    LoadSystemFolders(run);
    EXPECT_EQ(run.WindowsFolder, "c:\\Windows");
    EXPECT_EQ(run.ProgramFilesFolder, "c:\\Program files");

    // An empty value of any type reads as empty, like a missing one.
    sys.PutValue(TRootKey::LocalMachine, kNtKey, "SystemRoot", win::REG_BINARY, "");
    LoadSystemFolders(run);
    EXPECT_EQ(run.WindowsFolder, "c:\\Windows");

    sys.PutValue(TRootKey::LocalMachine, kNtKey, "SystemRoot", win::REG_DWORD, LE32(5));
    try {
        LoadSystemFolders(run);
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_EQ(e.Message, "Invalid data type for 'SystemRoot'");
    }
}

TEST(PathText, Helpers) {
    EXPECT_EQ(LowerAscii("C:\\ÄB\xC9z"), "c:\\Äb\xC9z");
    EXPECT_EQ(TrimControls("\x01 \tx y\x1F\x20"), "x y");
    EXPECT_EQ(FolderPart("c:\\a\\b.exe", nullptr), "c:\\a\\");
    EXPECT_EQ(FolderPart("c:b.exe", nullptr), "c:");
    EXPECT_EQ(FileNamePart("c:\\a\\Uninstall.EXE", nullptr), "Uninstall.EXE");
    const struct {
        const char* path;
        const char* log;
    } logs[] = {
        {"c:\\demo\\uninstall.exe", "c:\\demo\\uninstall.dat"},
        {"c:\\demo.v2\\uninstall", "c:\\demo.v2\\uninstall.dat"},
        {"c:\\demo\\un.install.exe", "c:\\demo\\un.install.dat"},
        {"c:uninstall.exe", "c:uninstall.dat"},
    };
    for (const auto& l : logs) EXPECT_EQ(ChangeFileExt(l.path, ".dat", nullptr), l.log);
}
