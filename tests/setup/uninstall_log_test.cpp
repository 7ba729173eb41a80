// Uninstall registration and the install log through whole runs.
#include "setup/uninstall_log.h"

#include <gtest/gtest.h>

#include <functional>

#include "setup_test_util.h"

using namespace setup_test;

namespace {
constexpr const char* kUninstaller = "c:\\program files\\demo\\uninstall.exe";
constexpr const char* kLog = "c:\\program files\\demo\\uninstall.dat";
constexpr const char* kProgram = "c:\\program files\\demo\\demo.exe";
constexpr const char* kNtUninstall = "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall\\";

TEntry Uninstaller(std::string startup = "Demo Product", std::string name = "uninstall.exe") {
    return TEntry{.Target = "<p>\\Demo\\" + name,
                  .Shortcuts = {"Uninstaller on desk", std::move(startup), "Uninstall Demo", "", ""},
                  .Content = "uninstaller"};
}
TEntry Program() {
    return TEntry{.Target = "<p>\\Demo\\Demo.exe", .Shortcuts = {"Demo", "", "", "", ""},
                  .Content = "program"};
}
TEntry Readme() { return TEntry{.Target = "<p>\\Demo\\Readme.txt", .Content = "readme"}; }

std::string Lines(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

class UninstallLog : public ::testing::Test {
protected:
    void SetUp() override { SetUpMachine(sys); }
    std::optional<std::string> Value(const std::string& title, const char* name) {
        const auto v = sys.Value(TRootKey::LocalMachine, kNtUninstall + title, name);
        if (!v) return std::nullopt;
        EXPECT_EQ(v->Type, win::REG_SZ);
        return v->Data;
    }
    TTestSystem sys;
};
} // namespace

// The uninstaller second, with a Programs shortcut, then a program with a
// Desktop shortcut: the uninstaller's Desktop shortcut (before registration)
// and the first entry are not listed; its Startup field registers instead of
// making a link.
TEST_F(UninstallLog, ExampleOrder) {
    sys.Answers = {win::IDYES};
    EXPECT_EQ(RunPackage(sys, Package("Demo", {Readme(), Uninstaller(), Program()})), 0);
    EXPECT_EQ(sys.Boxes.size(), 1u);
    EXPECT_EQ(sys.FileBytes(kLog),
              Lines({std::string(kNtUninstall) + "Demo",
                     std::string(kPrograms) + "\\Uninstall Demo.lnk", kUninstaller,
                     std::string(kDesktop) + "\\Demo.lnk", kProgram}));
    EXPECT_EQ(Value("Demo", "DisplayName"), "Demo Product");
    EXPECT_EQ(Value("Demo", "UninstallString"), kUninstaller);
    EXPECT_EQ(sys.Links.size(), 3u); // desktop + programs of the uninstaller, desktop of Demo
    EXPECT_EQ(sys.OpenCount(kLog), 0);
}

TEST_F(UninstallLog, KeyByPlatform) {
    const struct {
        uint32_t platform;
        std::string key;
    } cases[] = {
        {1, "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo"},
        {2, "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall\\Demo"},
        {3, "\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Uninstall\\Demo"}, // our choice
    };
    for (const auto& c : cases) {
        TTestSystem s;
        SetUpMachine(s);
        s.PlatformIdValue = c.platform;
        s.Answers = {win::IDYES};
        EXPECT_EQ(RunPackage(s, Package("Demo", {Uninstaller()})), 0);
        const auto v = s.Value(TRootKey::LocalMachine, c.key, "UninstallString");
        ASSERT_TRUE(v) << c.platform;
        EXPECT_EQ(v->Data, kUninstaller);
        EXPECT_EQ(s.FileBytes(kLog)->substr(0, c.key.size() + 2), c.key + "\r\n");
    }
}

TEST_F(UninstallLog, KeptUninstallerIsNotListed) {
    sys.PutFile(kUninstaller, "old uninstaller");
    TEntry u = Uninstaller();
    u.Replace = "1";
    RunPackage(sys, Package("", {u}));
    EXPECT_EQ(sys.FileBytes(kUninstaller), "old uninstaller");
    EXPECT_EQ(sys.FileBytes(kLog), Lines({std::string(kNtUninstall) + "setup.exe",
                                          std::string(kPrograms) + "\\Uninstall Demo.lnk"}));
}

TEST_F(UninstallLog, EmptyStartupFieldRegistersNothing) {
    RunPackage(sys, Package("", {Uninstaller("")}));
    EXPECT_FALSE(sys.KeyExists(TRootKey::LocalMachine, std::string(kNtUninstall) + "setup.exe"));
    EXPECT_FALSE(sys.IsFile(kLog));
    for (const auto& l : sys.Links) EXPECT_EQ(l.Path.find("Startup"), std::string::npos);
}

// The name is compared after lower-casing, so Uninstall.EXE counts; an empty
// title makes the installer's own lower-cased name the key's last part.
TEST_F(UninstallLog, UpperCaseNameAndEmptyTitle) {
    sys.OwnPathValue = "C:\\Setup\\SETUP.EXE";
    RunPackage(sys, Package("", {Uninstaller("Demo", "Uninstall.EXE")}));
    EXPECT_EQ(Value("setup.exe", "DisplayName"), "Demo");
    EXPECT_TRUE(sys.IsFile(kLog));
}

// Errors after the registration: the report box, then the log is deleted;
// the registry values and everything installed stay.
TEST_F(UninstallLog, ErrorsDeleteTheLogAfterTheReport) {
    TEntry held = Readme();
    sys.PutFile("c:\\program files\\demo\\readme.txt", "in use");
    sys.HoldOpen("c:\\program files\\demo\\readme.txt");
    EXPECT_EQ(RunPackage(sys, Package("", {Uninstaller(), held, Program()})), 0);
    EXPECT_FALSE(sys.IsFile(kLog));
    const std::vector<std::string> tail(sys.Journal.end() - 2, sys.Journal.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"box:setup.exe", std::string("delete:") + kLog}));
    EXPECT_EQ(Value("setup.exe", "DisplayName"), "Demo Product");
    EXPECT_EQ(sys.FileBytes(kProgram), "program");
    EXPECT_EQ(sys.FileBytes(kUninstaller), "uninstaller");
}

// A file whose open failed gets no line; one whose expansion fails keeps its
// line (read from the log as it was when the run deleted it).
TEST_F(UninstallLog, OnlyOpenedFilesAreListed) {
    sys.PutFile("c:\\program files\\demo\\readme.txt", "in use");
    sys.HoldOpen("c:\\program files\\demo\\readme.txt");
    TEntry broken = Program();
    broken.Shortcuts = {};
    broken.RawBlock = BadChecksumBlock("program");
    RunPackage(sys, Package("", {Uninstaller(), Readme(), broken}));
    EXPECT_EQ(sys.DeletedBytes[kLog], Lines({std::string(kNtUninstall) + "setup.exe",
                                          std::string(kPrograms) + "\\Uninstall Demo.lnk",
                                          kUninstaller, kProgram}));
}

// A second registration closes the first log with its lines and starts a new
// one afresh; only the last is closed and judged at completion.
TEST_F(UninstallLog, SecondRegistration) {
    TEntry second = Uninstaller("Demo Tools");
    second.Target = "<p>\\Tools\\uninstall.exe";
    second.Shortcuts = {"", "Demo Tools", "", "", ""};
    RunPackage(sys, Package("", {Uninstaller(), Program(), second, Readme()}));
    EXPECT_EQ(sys.FileBytes(kLog), Lines({std::string(kNtUninstall) + "setup.exe",
                                          std::string(kPrograms) + "\\Uninstall Demo.lnk",
                                          kUninstaller, std::string(kDesktop) + "\\Demo.lnk",
                                          kProgram}));
    EXPECT_EQ(sys.FileBytes("c:\\program files\\tools\\uninstall.dat"),
              Lines({std::string(kNtUninstall) + "setup.exe",
                     "c:\\program files\\tools\\uninstall.exe",
                     "c:\\program files\\demo\\readme.txt"}));
    EXPECT_EQ(Value("setup.exe", "DisplayName"), "Demo Tools");
    EXPECT_EQ(Value("setup.exe", "UninstallString"), "c:\\program files\\tools\\uninstall.exe");
}

TEST_F(UninstallLog, FailuresEndTheRun) {
    const struct {
        const char* what;
        std::function<void(TTestSystem&)> arrange;
        const char* text;
        bool logExists;
    } cases[] = {
        {"registry refused", [](TTestSystem& s) { s.FailRegistryWrites = true; },
         "Exception ERegistryException in module setup.exe at ADDRESS.\nFailed to set data for "
         "'DisplayName'.",
         false},
        {"log not creatable", [](TTestSystem& s) { s.DenyCreate(kLog); },
         "Exception EInOutError in module setup.exe at ADDRESS.\nFile access denied.", false},
        {"disk full on a later line",
         [](TTestSystem& s) { // room for the key line only
             s.LimitSize(kLog, static_cast<int64_t>(Lines({std::string(kNtUninstall) + "setup.exe"}).size()));
         },
         "Exception EInOutError in module setup.exe at ADDRESS.\nDisk write error.", true},
    };
    for (const auto& c : cases) {
        TTestSystem s;
        SetUpMachine(s);
        c.arrange(s);
        EXPECT_EQ(RunPackage(s, Package("", {Uninstaller(), Program()})), 1) << c.what;
        ASSERT_EQ(s.Boxes.size(), 1u) << c.what;
        EXPECT_EQ(ErrorWithoutAddress(s.Boxes[0].Text), c.text) << c.what;
        // The log is neither closed in order nor deleted: it keeps what reached it.
        EXPECT_EQ(s.IsFile(kLog), c.logExists) << c.what;
        if (c.logExists) {
            EXPECT_EQ(s.FileBytes(kLog), Lines({std::string(kNtUninstall) + "setup.exe"})) << c.what;
        }
        EXPECT_FALSE(s.IsFile(kProgram)) << c.what;
    }
}
