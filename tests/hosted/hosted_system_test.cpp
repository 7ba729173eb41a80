// The hosted face: paths, own path and drives, registry.reg, message boxes,
// held files, shell log and shortcuts, all inside a temporary machine folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <sys/file.h>
#include <unistd.h>

#include "platform/file_stream.h"
#include "platform/hosted/hosted_system.h"
#include "tests/hosted/hosted_test_util.h"

namespace {

// The exact registry.reg a fresh machine must hold, compared byte for byte: a REGEDIT4 header,
// CRLF line ends, backslashes doubled inside quoted data, and a blank line closing each key block.
constexpr const char* kNewRegistry =
    "REGEDIT4\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\r\n"
    "\"Desktop\"=\"C:\\\\Users\\\\User\\\\Desktop\"\r\n"
    "\"Start Menu\"=\"C:\\\\Users\\\\User\\\\Start Menu\"\r\n"
    "\"Programs\"=\"C:\\\\Users\\\\User\\\\Start Menu\\\\Programs\"\r\n"
    "\"Startup\"=\"C:\\\\Users\\\\User\\\\Start Menu\\\\Programs\\\\Startup\"\r\n"
    "\"SendTo\"=\"C:\\\\Users\\\\User\\\\SendTo\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n"
    "\"SystemRoot\"=\"C:\\\\Windows\"\r\n"
    "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion]\r\n"
    "\"SystemRoot\"=\"C:\\\\Windows\"\r\n"
    "\r\n";

// Each test gets its own TempFolder, so the machine folder does not exist until the test or Open
// writes into it.
class HostedTest : public ::testing::Test {
protected:
    // A machine at <tmp>/machine whose installer lies at `exe` (default: on
    // its drive D:).
    THostedSystem Open(std::optional<std::vector<bool>> answers = std::vector<bool>{},
                       std::string exe = "") {
        THostedConfig c;
        c.Machine = machine;
        // An empty exe picks D:\setup\setup inside the machine. A path outside the machine makes
        // OwnPath report it on drive Z:, as OwnPathOutsideIsTheReadOnlyNetworkDriveZ checks.
        c.Executable = exe.empty() ? machine + "/d/setup/setup" : exe;
        c.Answers = std::move(answers);
        // Only a: and e: get a type here. Other letters such as d: and z: report DRIVE_FIXED in
        // OwnPathOnAMachineDrive.
        c.DriveTypes = {{'a', win::DRIVE_REMOVABLE}, {'e', win::DRIVE_CDROM}};
        // PlatformId and LocalDate hand back these two settings, as OwnPathOnAMachineDrive checks.
        c.Platform = 1;
        c.Date = TLocalDate{2017, 8, 3};
        return THostedSystem(c);
    }
    // Takes a host path relative to the machine folder, with forward slashes, not a Windows path.
    std::string Host(const std::string& rel) { return machine + "/" + rel; }

    // tmp must be declared before machine, because members are initialised in declaration order
    // and machine is built from tmp.
    TempFolder tmp;
    std::string machine = tmp / "machine";
};

// The stub written before Open makes the machine folder already exist. Initialisation still writes
// registry.reg and the folders and leaves the stub alone, while an existing registry.reg (next
// test) suppresses it.
TEST_F(HostedTest, NewMachineIsInitialisedEvenWithFilesInIt) {
    WriteAll(Host("d/setup/setup"), "stub");
    THostedSystem sys = Open();
    EXPECT_EQ(ReadAll(Host("registry.reg")), kNewRegistry);
    for (const char* f : {"c/Windows", "c/Windows/System", "c/Program Files", "c/Users/User/Desktop",
                          "c/Users/User/Start Menu/Programs/Startup", "c/Users/User/SendTo"})
        EXPECT_TRUE(fs::is_directory(Host(f))) << f;
    EXPECT_EQ(ReadAll(Host("d/setup/setup")), "stub");

    // The installer's reads, in the letter case it uses.
    uint32_t type = 0;
    std::string data;
    ASSERT_TRUE(sys.RegQueryValue(TRootKey::CurrentUser,
                                  "Software\\Microsoft\\windows\\CurrentVersion\\Explorer\\Shell Folders",
                                  "Programs", type, data));
    EXPECT_EQ(type, win::REG_SZ);
    EXPECT_EQ(data, "C:\\Users\\User\\Start Menu\\Programs");
    // ProgramFilesDir exists only under the Windows key, so the same name under Windows NT must
    // fail even though that key exists.
    EXPECT_FALSE(sys.RegQueryValue(TRootKey::LocalMachine, "\\Software\\Microsoft\\Windows NT\\CurrentVersion",
                                   "ProgramFilesDir", type, data));
}

// A registry.reg already present means no folders are created and the file is not rewritten on
// open.
TEST_F(HostedTest, ExistingRegistryIsKeptAsItIs) {
    const std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\X]\n\"A\"=\"1\"\n";
    WriteAll(Host("registry.reg"), text);
    THostedSystem sys = Open();
    EXPECT_FALSE(fs::exists(Host("c/Windows")));
    EXPECT_EQ(ReadAll(Host("registry.reg")), text); // nothing written until something changes
    uint32_t type;
    std::string data;
    // Lower-case key and value names match the stored "Software\X" and "A".
    EXPECT_TRUE(sys.RegQueryValue(TRootKey::LocalMachine, "\\software\\x", "a", type, data));
    EXPECT_EQ(data, "1");
}

TEST_F(HostedTest, DamagedRegistryStopsTheMachineAndIsNotOverwritten) {
    const std::string text = "REGEDIT4\n\n\"A\"=\"1\"\n";
    WriteAll(Host("registry.reg"), text);
    try {
        Open();
        FAIL() << "opened";
    } catch (const ERegistryFileError& e) {
        EXPECT_EQ(e.Message, "registry.reg line 3: a value comes before any [key] line");
    }
    EXPECT_EQ(ReadAll(Host("registry.reg")), text);
}

TEST_F(HostedTest, PathsResolveComponentByComponentIgnoringCase) {
    THostedSystem sys = Open();
    EXPECT_TRUE(sys.CreateFolder("C:\\Program Files\\Tools"));
    // The same folder in other case resolves to the existing one, so creating it reports false.
    EXPECT_FALSE(sys.CreateFolder("c:\\PROGRAM FILES\\tools")); // exists already
    EXPECT_FALSE(sys.CreateFolder("C:\\No\\Parent"));           // CreateDirectoryA makes one level
    // The file is created with the name as given ("Viewer.exe"), and later lookups in any case
    // find it.
    sys.OpenFile("c:\\program files\\tools\\Viewer.exe", fmCreate)->WriteBuffer("x", 1);

    // A null host means HostPath must give nothing and FileAttributes must give
    // INVALID_FILE_ATTRIBUTES. Existing components take their stored case (TOOLS becomes Tools),
    // while a missing last component keeps the case given (new name.TXT).
    struct Case {
        const char* windows;
        const char* host; // relative to the machine; nullptr: unusable
    } cases[] = {
        {"c:\\program files\\tools\\viewer.exe", "c/Program Files/Tools/Viewer.exe"},
        {"C:\\\\Program Files\\\\Tools\\", "c/Program Files/Tools"},  // doubled and trailing `\`
        {"C:/program files/./TOOLS/new name.TXT", "c/Program Files/Tools/new name.TXT"},
        {"C:\\..\\..\\Windows\\..\\Program Files", "c/Program Files"}, // never above the root
        {"c:\\windows.\\system ", "c/Windows/System"},                // trailing dots and blanks
        {"C:\\a<b", nullptr},
        {"C:\\a|b\\c", nullptr},
        {"C:\\a\x01", nullptr},
        {"\\Windows", nullptr},            // no drive
        {"\\\\server\\share\\x", nullptr}, // a network path
        {"q:", "q"},                       // a new drive's folder
    };
    for (const Case& c : cases) {
        const auto host = sys.HostPath(c.windows);
        if (!c.host) {
            EXPECT_FALSE(host) << c.windows;
            EXPECT_EQ(sys.FileAttributes(c.windows), win::INVALID_FILE_ATTRIBUTES) << c.windows;
        } else {
            // value_or turns an unexpected empty result into a readable mismatch instead of an
            // exception.
            EXPECT_EQ(host.value_or("none"), Host(c.host)) << c.windows;
        }
    }
    EXPECT_EQ(sys.FileAttributes("C:\\PROGRAM FILES\\tools\\"), win::FILE_ATTRIBUTE_DIRECTORY);
    // A plain file reports exactly 0x20, with no directory bit.
    EXPECT_EQ(sys.FileAttributes("c:\\program files\\tools\\viewer.exe"), 0x20u);
    EXPECT_EQ(sys.FileAttributes("c:\\program files\\tools\\none.exe"), win::INVALID_FILE_ATTRIBUTES);
    // A path that cannot be mapped throws on fmCreate rather than yielding a null stream.
    EXPECT_THROW(sys.OpenFile("C:\\a|b", fmCreate), EFCreateError);
}

// A link inside the machine that points outside makes every path through it unusable.
// SaveShellLink fails without a signal, so the proof is that the outside folder stays empty.
TEST_F(HostedTest, SymbolicLinksInTheMachineAreNotFollowed) {
    THostedSystem sys = Open();
    fs::create_directories(tmp / "outside");
    fs::create_directory_symlink(tmp / "outside", Host("c/Link"));
    EXPECT_FALSE(sys.HostPath("C:\\Link\\x.txt"));
    EXPECT_THROW(sys.OpenFile("C:\\Link\\x.txt", fmCreate), EFCreateError);
    EXPECT_FALSE(sys.CreateFolder("C:\\link\\sub"));
    sys.SaveShellLink("C:\\Link\\a.lnk", "C:\\x", "", "c:\\");
    EXPECT_TRUE(fs::is_empty(tmp / "outside"));
}

// OwnPath rebuilds the Windows path from the host path's components, keeping their case:
// d/Setup/setup becomes D:\Setup\setup.
TEST_F(HostedTest, OwnPathOnAMachineDrive) {
    THostedSystem sys = Open({}, machine + "/d/Setup/setup");
    EXPECT_EQ(sys.OwnPath(), "D:\\Setup\\setup");
    EXPECT_EQ(sys.DriveType("d:\\"), win::DRIVE_FIXED);
    // The executable lies inside the machine here, so z: is an ordinary drive folder and can be
    // created on demand.
    EXPECT_EQ(sys.DriveType("Z:\\"), win::DRIVE_FIXED); // just another drive folder here
    EXPECT_TRUE(sys.CreateFolder("z:\\x"));
    EXPECT_EQ(sys.DriveType("a:\\"), win::DRIVE_REMOVABLE);
    EXPECT_EQ(sys.DriveType("E:\\"), win::DRIVE_CDROM);
    // A root with no drive letter gives DRIVE_NO_ROOT_DIR.
    EXPECT_EQ(sys.DriveType("\\\\"), win::DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(sys.PlatformId(), 1u);
    const TLocalDate d = sys.LocalDate();
    // The date is compared as one number: 2017*10000 + 8*100 + 3 = 20170803.
    EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day, 20170803);
}

// An outside executable is shown as "Z:" plus its absolute host path with slashes turned round.
// For example, /tmp/hosted-test-abc/dist/My Setup becomes Z:\tmp\hosted-test-abc\dist\My Setup.
// The canonical TempFolder path starts with '/', which gives the backslash after Z:.
TEST_F(HostedTest, OwnPathOutsideIsTheReadOnlyNetworkDriveZ) {
    WriteAll(tmp / "dist/My Setup", "stub");
    THostedSystem sys = Open({}, tmp / "dist/My Setup");
    std::string expected = "Z:" + tmp.Path() + "/dist/My Setup";
    for (char& c : expected)
        if (c == '/') c = '\\';
    EXPECT_EQ(sys.OwnPath(), expected);
    EXPECT_EQ(sys.DriveType("z:\\"), win::DRIVE_REMOTE);

    // Readable, never written.
    EXPECT_NE(sys.FileAttributes(expected) & 0x01u, 0u); // read-only
    auto own = sys.OpenFile(expected, fmOpenRead | fmShareDenyNone);
    // Four bytes, the "stub" written above.
    EXPECT_EQ(own->Size(), 4);
    // zDir is the Z: form of the host folder holding the executable.
    const std::string zDir = expected.substr(0, expected.rfind('\\'));
    try {
        sys.OpenFile(zDir + "\\new.txt", fmCreate);
        FAIL() << "created";
    } catch (const EFCreateError& e) {
        // The error names the Windows path as the caller gave it, not the host path.
        EXPECT_EQ(e.Message, "Cannot create file " + zDir + "\\new.txt");
    }
    EXPECT_THROW(sys.OpenFile(expected, fmOpenReadWrite | fmShareExclusive), EFOpenError);
    EXPECT_FALSE(sys.CreateFolder(zDir + "\\Folder"));
    EXPECT_FALSE(sys.DeleteFile(expected));
    sys.SaveShellLink(zDir + "\\a.lnk", "C:\\x", "", "c:\\");
    // After every write attempt, dist still holds only My Setup, and no z folder appears in the
    // machine, because Z: here maps to the host folder.
    EXPECT_EQ(fs::directory_iterator(tmp / "dist")->path().filename(), "My Setup");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "dist"), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(Host("z")));
}

TEST_F(HostedTest, RegistryRoundTripKeepsTypesAndFirstCase) {
    const std::string sf = "Software\\Vendor\\Product";
    {
        THostedSystem sys = Open();
        EXPECT_TRUE(sys.RegCreateKey(TRootKey::LocalMachine, "\\Software\\Vendor\\Product\\Empty"));
        EXPECT_TRUE(sys.RegSetString(TRootKey::LocalMachine, "\\" + sf, "Path", "C:\\a \"b\"\\"));
        // The same key and value in other case overwrite the data. The key and value keep their
        // first-seen spelling ("Software\Vendor\Product", "Path"), as the expected text shows.
        EXPECT_TRUE(sys.RegSetString(TRootKey::LocalMachine, "software\\VENDOR\\product", "PATH", "C:\\new"));
        // Data containing CR LF is written as hex(1) bytes ending in 00 instead of a quoted
        // string.
        EXPECT_TRUE(sys.RegSetString(TRootKey::LocalMachine, sf, "Lines", "one\r\ntwo"));
        // An empty value name is the default value, written as @.
        EXPECT_TRUE(sys.RegSetString(TRootKey::LocalMachine, sf, "", "default \xE9"));
        // REG_DWORD data are four little-endian bytes: 1f 00 00 80 is written as dword:8000001f.
        EXPECT_TRUE(sys.RegSetValue(TRootKey::LocalMachine, sf, "Count", win::REG_DWORD,
                                    std::string("\x1f\x00\x00\x80", 4)));
        EXPECT_TRUE(sys.RegSetValue(TRootKey::LocalMachine, sf, "Raw", win::REG_BINARY,
                                    std::string("\x00\xff", 2)));
        // REG_EXPAND_SZ goes out as hex(2) with a closing zero: "%X%" becomes 25,58,25,00.
        EXPECT_TRUE(sys.RegSetValue(TRootKey::LocalMachine, sf, "Exp", win::REG_EXPAND_SZ, "%X%"));
        // Values directly under the root are refused, as Windows refuses them.
        EXPECT_FALSE(sys.RegSetString(TRootKey::LocalMachine, "\\", "DisplayName", "x"));
        EXPECT_FALSE(sys.RegSetString(TRootKey::LocalMachine, "", "DisplayName", "x"));
    }
    const std::string text = ReadAll(Host("registry.reg"));
    // Values keep their first-set order, and the empty subkey still gets its own key line and
    // blank line.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product]\r\n"
                        "\"Path\"=\"C:\\\\new\"\r\n"
                        "\"Lines\"=hex(1):6f,6e,65,0d,0a,74,77,6f,00\r\n"
                        "@=\"default \xE9\"\r\n"
                        "\"Count\"=dword:8000001f\r\n"
                        "\"Raw\"=hex:00,ff\r\n"
                        "\"Exp\"=hex(2):25,58,25,00\r\n"
                        "\r\n"
                        "[HKEY_LOCAL_MACHINE\\Software\\Vendor\\Product\\Empty]\r\n\r\n"),
              std::string::npos)
        << text;

    // registry.reg now exists, so this open parses it instead of writing a new machine.
    THostedSystem again = Open();
    struct Want {
        const char* name;
        uint32_t type;
        std::string data;
    } wants[] = {{"path", win::REG_SZ, "C:\\new"},
                 {"LINES", win::REG_SZ, "one\r\ntwo"},
                 {"", win::REG_SZ, "default \xE9"},
                 {"count", win::REG_DWORD, std::string("\x1f\x00\x00\x80", 4)},
                 {"Raw", win::REG_BINARY, std::string("\x00\xff", 2)},
                 {"Exp", win::REG_EXPAND_SZ, "%X%"}};
    for (const Want& w : wants) {
        uint32_t type = 0;
        std::string data;
        ASSERT_TRUE(again.RegQueryValue(TRootKey::LocalMachine, "\\SOFTWARE\\vendor\\Product", w.name, type, data))
            << w.name;
        EXPECT_EQ(type, w.type) << w.name;
        EXPECT_EQ(data, w.data) << w.name;
    }
    // Reading back does not rewrite the file.
    EXPECT_EQ(ReadAll(Host("registry.reg")), text);
}

TEST_F(HostedTest, RegistryFileRefusalsNameTheLine) {
    // Each refusal is matched by substring, so the line number and the start of the reason are
    // checked. The dword case has nine hex digits, one more than a dword holds.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "line 1: the file does not begin with REGEDIT4"},
        {"Windows Registry Editor Version 5.00\r\n", "line 1: the file does not begin with REGEDIT4"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X\n", "line 2: a key line must end with ]"},
        {"REGEDIT4\n[-HKEY_CURRENT_USER\\X]\n", "line 2: key deletions"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=\"open\n", "line 3: a quoted string has no closing quote"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=dword:123456789\n", "line 3: a dword needs"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=hex:1,02\n", "line 3: a hex byte"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=hex(x):00\n", "line 3: bad hex(type)"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=-\n", "line 3: value deletions"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\n\"A\"=\"x\" y\n", "line 3: text follows"},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\X]\njunk\n", "line 3: expected a [key]"},
    };
    for (const Case& c : cases) {
        try {
            TRegistryFile::Parse(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ERegistryFileError& e) {
            EXPECT_NE(e.Message.find(c.message), std::string::npos) << e.Message;
        }
    }
    // What regedit itself writes besides our own output: comments, LF line
    // ends and continued hex lines.
    const TRegistryFile r = TRegistryFile::Parse(
        "REGEDIT4\n; a comment\n[HKEY_USERS\\.DEFAULT]\n\"B\"=hex:01,\\\n  02,03\n@=dword:1\n");
    // Find ignores the case of both the root and the key name.
    TRegKey* k = r.Find("hkey_users", ".default");
    ASSERT_TRUE(k);
    EXPECT_EQ(k->Value("b")->Data, "\x01\x02\x03");
    EXPECT_EQ(k->Value("")->Type, win::REG_DWORD);
    // Text re-emits in this code's own form: CRLF line ends, continued hex joined onto one line,
    // and dword:1 padded to dword:00000001.
    EXPECT_NE(r.Text().find("[HKEY_USERS\\.DEFAULT]\r\n\"B\"=hex:01,02,03\r\n@=dword:00000001\r\n"),
              std::string::npos);
}

// Answers are used up in order, and only by question boxes.
TEST_F(HostedTest, MessageBoxesAreAnsweredInOrderAndLogged) {
    THostedSystem sys = Open(std::vector<bool>{true, false});
    // The log stores flags in decimal (0x40024 is 262180) and the answer as a number: 6 here, 1
    // for OK and 7 for no.
    EXPECT_EQ(sys.MessageBox("Install?", "Demo", 0x40024), win::IDYES);
    EXPECT_EQ(sys.MessageBox("done", "Demo", 0x40000), win::IDOK); // an OK box takes no answer
    EXPECT_EQ(sys.MessageBox("Replace?", "Demo", 0x40024), win::IDNO);
    // Both answers are used up, so this third question gets no.
    EXPECT_EQ(sys.MessageBox("More?", "Demo", 0x40024), win::IDNO); // none left
    EXPECT_EQ(sys.MessageBox(std::string("a\"b\\c\r\nd\te\x01\xE9\x80\x81\x7F", 15), "C\xE9", 0x2010),
              win::IDOK);
    EXPECT_EQ(ReadAll(Host("messagebox.log")),
              "{\"caption\":\"Demo\",\"flags\":262180,\"answer\":6,\"text\":\"Install?\"}\n"
              "{\"caption\":\"Demo\",\"flags\":262144,\"answer\":1,\"text\":\"done\"}\n"
              "{\"caption\":\"Demo\",\"flags\":262180,\"answer\":7,\"text\":\"Replace?\"}\n"
              "{\"caption\":\"Demo\",\"flags\":262180,\"answer\":7,\"text\":\"More?\"}\n"
              "{\"caption\":\"C\\u00e9\",\"flags\":8208,\"answer\":1,"
              "\"text\":\"a\\\"b\\\\c\\r\\nd\\te\\u0001\\u00e9\\u20ac\\u0081\\u007f\"}\n");
}

// std::nullopt means no answer list at all, unlike the empty list Open passes by default, and
// every question box returns IDNO.
TEST_F(HostedTest, WithoutAScriptOrTerminalEveryQuestionIsNo) {
    THostedSystem sys = Open(std::nullopt);
    EXPECT_EQ(sys.MessageBox("Install?", "Demo", 0x40024), win::IDNO);
}

// A flock held by another descriptor makes the file in use: exclusive opens, creating and deleting
// all fail, and the size stays 1000.
TEST_F(HostedTest, AFileHeldWithAnExclusiveLockIsInUse) {
    THostedSystem sys = Open();
    WriteAll(Host("c/Program Files/held.txt"), std::string(1000, 'x'));
    const int fd = ::open(Host("c/Program Files/held.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_THROW(sys.OpenFile("c:\\program files\\held.txt", fmOpenReadWrite | fmShareExclusive), EFOpenError);
    EXPECT_THROW(sys.OpenFile("c:\\program files\\held.txt", fmCreate), EFCreateError);
    EXPECT_FALSE(sys.DeleteFile("c:\\program files\\held.txt"));
    EXPECT_EQ(fs::file_size(Host("c/Program Files/held.txt")), 1000u);
    ::close(fd);
    auto s = sys.OpenFile("c:\\program files\\held.txt", fmOpenReadWrite | fmShareExclusive);
    s->SetSize(0);
    // Resetting the stream closes it, after which the truncation is seen on the host.
    s.reset();
    EXPECT_EQ(fs::file_size(Host("c/Program Files/held.txt")), 0u);
    // Deleting works in any letter case once the file is free.
    EXPECT_TRUE(sys.DeleteFile("C:\\PROGRAM FILES\\HELD.TXT"));
    EXPECT_FALSE(sys.DeleteFile("C:\\Program Files")); // folders are not files
}

// Each call appends its path as given, one per line, without changing the case.
TEST_F(HostedTest, ShellExecutionIsRecordedNotRun) {
    THostedSystem sys = Open();
    sys.ShellExecute("c:\\program files\\demo\\readme.txt");
    sys.ShellExecute("C:\\x y.exe");
    EXPECT_EQ(ReadAll(Host("shell.log")), "c:\\program files\\demo\\readme.txt\nC:\\x y.exe\n");
}

TEST_F(HostedTest, ShortcutsAreRealLinkFiles) {
    THostedSystem sys = Open();
    sys.SaveShellLink("C:\\Users\\User\\Desktop\\Demo.lnk", "c:\\program files\\demo\\demo.exe", "",
                      "c:\\program files\\demo\\");
    ASSERT_TRUE(fs::exists(Host("c/Users/User/Desktop/Demo.lnk")));
    const auto link = sys.ReadShellLink("c:\\users\\user\\desktop\\demo.lnk");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->Target, "c:\\program files\\demo\\demo.exe");
    EXPECT_EQ(link->Arguments, "");
    EXPECT_EQ(link->WorkingFolder, "c:\\program files\\demo\\");
    // c: has no configured type, so the shortcut records DRIVE_FIXED.
    EXPECT_EQ(link->DriveType, win::DRIVE_FIXED);
    // A missing folder: the save fails silently, as IPersistFile::Save would.
    sys.SaveShellLink("C:\\No Such\\Demo.lnk", "c:\\x", "", "c:\\");
    EXPECT_FALSE(fs::exists(Host("c/No Such")));
}

TEST(HostedConfigTest, EnvironmentValuesAreCheckedAndNamed) {
    // Blanks around items are trimmed and case is ignored.
    EXPECT_EQ(ParseAnswers(" yes, No ,YES"), (std::vector<bool>{true, false, true}));
    // An empty string gives an empty list, while an empty item between commas is refused (see
    // "yes,,no").
    EXPECT_TRUE(ParseAnswers("").empty());
    EXPECT_EQ(ParseDriveTypes("a=removable, D=CDROM,z=remote"),
              (std::map<char, uint32_t>{{'a', 2}, {'d', 5}, {'z', 4}}));
    EXPECT_EQ(ParsePlatform("1"), 1u);
    // 2000 is divisible by 400, so Feb 29 exists. 1900 is divisible by 100 but not by 400, so its
    // Feb 29 is refused below.
    const TLocalDate d = ParseDate("2000-02-29");
    EXPECT_EQ(d.Year * 10000 + d.Month * 100 + d.Day, 20000229);

    // Wrapping each call in std::function lets one loop check every refusal of every parser.
    struct Bad {
        std::function<void()> parse;
        const char* message;
    } bad[] = {
        {[] { ParseAnswers("yes,maybe"); }, "SETUP_ANSWERS: 'maybe' is neither yes nor no"},
        {[] { ParseAnswers("yes,,no"); }, "SETUP_ANSWERS: '' is neither yes nor no"},
        {[] { ParseDriveTypes("ab=fixed"); }, "SETUP_DRIVE_TYPES: 'ab=fixed' is not letter=type"},
        {[] { ParseDriveTypes("a=floppy"); }, "SETUP_DRIVE_TYPES: unknown drive type 'floppy'"},
        {[] { ParsePlatform("3"); }, "SETUP_PLATFORM: '3' is not 1 or 2"},
        {[] { ParseDate("1900-02-29"); }, "SETUP_DATE: '1900-02-29' is not a date YYYY-MM-DD"},
        {[] { ParseDate("2017-8-3"); }, "SETUP_DATE: '2017-8-3' is not a date"},
        {[] { ParseDate("2017-13-01"); }, "SETUP_DATE: '2017-13-01' is not a date"},
    };
    for (const Bad& b : bad) {
        try {
            b.parse();
            ADD_FAILURE() << "accepted: " << b.message;
        } catch (const Exception& e) {
            // rfind(prefix, 0) returns 0 only when the message starts with the expected text.
            EXPECT_EQ(e.Message.rfind(b.message, 0), 0u) << e.Message;
        }
    }
}

} // namespace
