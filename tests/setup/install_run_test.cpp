// Whole install runs on the in-process face: confirmation, the entry loop,
// the replace decision, run codes, the report and the top-level handler.
#include "setup/install_run.h"

#include <gtest/gtest.h>

#include "setup_test_util.h"

using namespace setup_test;

namespace {
constexpr const char* kA = "c:\\program files\\app\\a.txt";
constexpr const char* kB = "c:\\program files\\app\\b.txt";
constexpr const char* kC = "c:\\program files\\app\\c.txt";
constexpr const char* kD = "c:\\program files\\app\\d.txt";

TEntry File(const char* name, const std::string& content, char runCode = '0') {
    return TEntry{.Target = std::string("<p>\\App\\") + name, .RunCode = runCode,
                  .Content = content};
}

class InstallRun : public ::testing::Test {
protected:
    void SetUp() override { SetUpMachine(sys); }

    // The one box of the run, which must be the top-level handler's.
    std::string TopLevelError() {
        EXPECT_EQ(sys.Boxes.size(), 1u);
        if (sys.Boxes.empty()) return "";
        EXPECT_EQ(sys.Boxes[0].Caption, "Application Error");
        EXPECT_EQ(sys.Boxes[0].Flags, 0x2010u);
        return ErrorWithoutAddress(sys.Boxes[0].Text);
    }

    TTestSystem sys;
};
} // namespace

TEST_F(InstallRun, ConfirmationYesInstallsSilently) {
    sys.Answers = {win::IDYES};
    EXPECT_EQ(RunPackage(sys, Package("Demo Product", {File("a.txt", "alpha", '0')})), 0);
    ASSERT_EQ(sys.Boxes.size(), 1u);
    EXPECT_EQ(sys.Boxes[0].Text,
              "You are about to install:     \r\r\"Demo Product\"\r\rDo you want to continue?");
    EXPECT_EQ(sys.Boxes[0].Caption, "Demo Product");
    EXPECT_EQ(sys.Boxes[0].Flags, 0x40024u);
    EXPECT_EQ(sys.FileBytes(kA), "alpha");
    EXPECT_EQ(sys.StoredName("c:\\program files\\app"), "c:\\Program files\\App");
    EXPECT_EQ(sys.ComInitialized, 1);
    EXPECT_EQ(sys.OpenCount(kOwnPath), 0); // the package stream is closed
}

TEST_F(InstallRun, ConfirmationNoWritesNothing) {
    const TEntry e{.Target = "<p>\\App\\uninstall.exe",
                   .Shortcuts = {"Desk", "Demo", "Prog", "", ""},
                   .Content = "x"};
    sys.PutFile(kOwnPath, Package("Demo", {e}));
    const auto filesBefore = sys.AllFiles();
    const size_t keysBefore[] = {sys.KeyCount(TRootKey::LocalMachine),
                                 sys.KeyCount(TRootKey::CurrentUser)};
    sys.Answers = {win::IDNO};
    EXPECT_EQ(RunInstaller(sys), 0);
    ASSERT_EQ(sys.Boxes.size(), 2u);
    EXPECT_EQ(sys.Boxes[1].Text, "\r\nInstallation terminated at user's request\r");
    EXPECT_EQ(sys.Boxes[1].Caption, "Demo");
    EXPECT_EQ(sys.Boxes[1].Flags, 0x40000u);
    EXPECT_EQ(sys.AllFiles(), filesBefore);
    EXPECT_TRUE(sys.CreatedFolders.empty());
    EXPECT_TRUE(sys.Links.empty());
    EXPECT_EQ(sys.KeyCount(TRootKey::LocalMachine), keysBefore[0]);
    EXPECT_EQ(sys.KeyCount(TRootKey::CurrentUser), keysBefore[1]);
    EXPECT_EQ(sys.OpenCount(kOwnPath), 0);
}

// An empty title asks nothing, and the installer's own lower-cased file name
// is the caption of every later box.
TEST_F(InstallRun, EmptyTitleUsesOwnName) {
    sys.OwnPathValue = "C:\\Setup\\SETUP.EXE";
    TEntry ask = File("a.txt", "new");
    ask.Replace = "1Old notes";
    sys.PutFile(kA, "old");
    sys.Answers = {win::IDYES};
    EXPECT_EQ(RunPackage(sys, Package("", {ask})), 0);
    ASSERT_EQ(sys.Boxes.size(), 1u);
    EXPECT_EQ(sys.Boxes[0].Caption, "setup.exe");
    EXPECT_EQ(sys.FileBytes(kA), "new");
}

TEST_F(InstallRun, EndMarkerRightAfterTheReservedByte) {
    sys.Answers = {win::IDYES};
    EXPECT_EQ(RunPackage(sys, Package("Nothing", {})), 0);
    EXPECT_EQ(sys.Boxes.size(), 1u); // the confirmation only
}

// The replace decision, with run codes 1 and 3 showing whether the file was
// written: the shell opens and the wait happen only for a written file.
TEST_F(InstallRun, ReplaceTable) {
    const struct {
        bool exists;
        std::string replace;
        std::optional<int> answer; // a question is expected when set
        bool written;
    } cases[] = {
        {false, "1", {}, true},        // nothing to keep
        {false, "1Old", {}, true},     // no question without a file
        {true, "", {}, true},          // empty: replaced without asking
        {true, "0", {}, true},
        {true, "2keep?", {}, true},    // only a leading 1 keeps
        {true, "1", {}, false},        // kept without a word
        {true, "1Old notes", win::IDYES, true},
        {true, "1Old notes", win::IDNO, false},
    };
    for (const auto& c : cases) {
        for (char runCode : {'1', '3'}) {
            TTestSystem s;
            SetUpMachine(s);
            if (c.exists) s.PutFile(kA, "old content");
            TEntry e = File("a.txt", "new", runCode);
            e.Replace = c.replace;
            if (c.answer) s.Answers = {*c.answer};
            const std::string what = "replace '" + c.replace + "' exists " +
                                     std::to_string(c.exists) + " run " + runCode;
            EXPECT_EQ(RunPackage(s, Package("", {e})), 0) << what;
            EXPECT_EQ(s.FileBytes(kA), c.written ? "new" : "old content") << what;
            if (c.answer) {
                ASSERT_EQ(s.Boxes.size(), 1u) << what;
                EXPECT_EQ(s.Boxes[0].Text, "You are about to replace:     \r\r\"" +
                                               c.replace.substr(1) +
                                               "\"\r\rDo you want to replace it?");
                EXPECT_EQ(s.Boxes[0].Flags, 0x40024u);
            } else {
                EXPECT_TRUE(s.Boxes.empty()) << what;
            }
            const bool opened = !s.ShellExecuted.empty();
            const bool waited = !s.Sleeps.empty();
            EXPECT_EQ(opened, c.written && runCode == '1') << what;
            EXPECT_EQ(waited, c.written && runCode == '3') << what;
            if (waited) {
                EXPECT_EQ(s.Sleeps, std::vector<uint32_t>{10000});
            }
        }
    }
}

TEST_F(InstallRun, ReplaceQuestionShowsAtMost255Characters) {
    sys.PutFile(kA, "old");
    TEntry e = File("a.txt", "new");
    e.Replace = "1" + std::string(300, 'n');
    RunPackage(sys, Package("", {e}));
    ASSERT_EQ(sys.Boxes.size(), 1u);
    EXPECT_NE(sys.Boxes[0].Text.find("\"" + std::string(255, 'n') + "\""), std::string::npos);
}

TEST_F(InstallRun, LongerFileReplacedByShorterContent) {
    sys.PutFile(kA, std::string(1000, 'o'));
    RunPackage(sys, Package("", {File("a.txt", "0123456789")}));
    EXPECT_EQ(sys.FileBytes(kA), "0123456789");
}

TEST_F(InstallRun, FileInUseIsReportedAndLaterEntriesInstalled) {
    sys.PutFile(kA, "held");
    sys.HoldOpen(kA);
    EXPECT_EQ(RunPackage(sys, Package("", {File("a.txt", "new", '1'), File("b.txt", "bee")})), 0);
    EXPECT_EQ(sys.FileBytes(kA), "held");
    EXPECT_EQ(sys.FileBytes(kB), "bee");
    EXPECT_TRUE(sys.ShellExecuted.empty());
    ASSERT_EQ(sys.Boxes.size(), 1u);
    EXPECT_EQ(sys.Boxes[0].Text,
              "\rERROR: Can not delete. File currently in use...\rCompleted WITH ERRORS");
    EXPECT_EQ(sys.Boxes[0].Caption, "setup.exe");
    EXPECT_EQ(sys.Boxes[0].Flags, 0x40000u);
}

// Entry 2 of 4 fails its checksum: its file keeps what was written, entries 3
// and 4 are never read (entry 3's bad run code would otherwise end the run in
// the top-level handler), and entry 1's run-code-2 file is still opened,
// before the report box.
TEST_F(InstallRun, BadChecksumStopsTheLoop) {
    TEntry bad = File("b.txt", "");
    bad.RawBlock = BadChecksumBlock("written before the check");
    TEntry unreadable = File("c.txt", "never");
    unreadable.RunCode = 'x';
    EXPECT_EQ(RunPackage(sys, Package("", {File("a.txt", "alpha", '2'), bad, unreadable,
                                    File("d.txt", "never")})),
              0);
    EXPECT_EQ(sys.FileBytes(kA), "alpha");
    EXPECT_EQ(sys.FileBytes(kB), "written before the check");
    EXPECT_FALSE(sys.IsFile(kC));
    EXPECT_FALSE(sys.IsFile(kD));
    EXPECT_EQ(sys.Journal,
              (std::vector<std::string>{std::string("shell:") + kA, "box:setup.exe"}));
    EXPECT_EQ(sys.Boxes[0].Text, "\rERROR: Extract failed - aborting installation");
    EXPECT_EQ(sys.OpenCount(kB), 0);
}

TEST_F(InstallRun, TwoRunCode2EntriesOpenOnlyTheLater) {
    EXPECT_EQ(RunPackage(sys, Package("", {File("a.txt", "a", '2'), File("b.txt", "b", '2'),
                                    File("c.txt", "c", '0')})),
              0);
    EXPECT_EQ(sys.ShellExecuted, std::vector<std::string>{kB});
}

TEST_F(InstallRun, RunCodes0And4To9DoNothing) {
    std::vector<TEntry> entries;
    const char* names[] = {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "g.txt"};
    const char codes[] = {'0', '4', '5', '6', '7', '8', '9'};
    for (int i = 0; i < 7; ++i) entries.push_back(File(names[i], "x", codes[i]));
    EXPECT_EQ(RunPackage(sys, Package("", entries)), 0);
    EXPECT_TRUE(sys.Journal.empty());
    EXPECT_EQ(sys.FileBytes("c:\\program files\\app\\g.txt"), "x");
}

// A block of size 0 is an empty block: an empty file, and the next entry
// follows directly. Blocks of every method go through the same path.
TEST_F(InstallRun, EmptyBlockAndEveryMethod) {
    TEntry empty = File("a.txt", "");
    empty.RawBlock = "";
    std::vector<TEntry> entries = {empty};
    TestRandom random(7);
    const std::string text = Str(random.Text(20000));
    const struct {
        const char* name;
        uint8_t method;
    } methods[] = {{"non.txt", block::kStored}, {"rle.txt", block::kRLE},
                   {"lzh.txt", block::kLZH}, {"lh5.txt", block::kLH5}};
    for (const auto& m : methods) {
        TEntry e = File(m.name, text);
        e.RawBlock = Block(text, m.method);
        // The front end really used the method (no fallback to NON).
        EXPECT_EQ(e.RawBlock->substr(5, 3), block::kMethodIDs[m.method]);
        entries.push_back(e);
    }
    EXPECT_EQ(RunPackage(sys, Package("", entries)), 0);
    EXPECT_EQ(sys.FileBytes(kA), "");
    for (const auto& m : methods)
        EXPECT_EQ(sys.FileBytes(std::string("c:\\program files\\app\\") + m.name), text) << m.name;
    EXPECT_TRUE(sys.Boxes.empty());
}

// A target path of blanks names no file: our own report line, the entry's
// shortcuts and block are consumed unused, and the run goes on.
TEST_F(InstallRun, EmptyTargetPathIsSkippedAndReported) {
    TEntry blank{.Target = " \t ", .Shortcuts = {"Blank", "", "", "", ""}, .Content = "lost"};
    EXPECT_EQ(RunPackage(sys, Package("", {blank, File("b.txt", "bee")})), 0);
    EXPECT_EQ(sys.FileBytes(kB), "bee");
    EXPECT_TRUE(sys.Links.empty());
    EXPECT_TRUE(sys.CreatedFolders.size() == 1u); // c:\Program files\App for b.txt
    ASSERT_EQ(sys.Boxes.size(), 1u);
    EXPECT_EQ(sys.Boxes[0].Text, "\rERROR: Empty target path - file skipped\rCompleted WITH ERRORS");
}

// Failures no step catches: the handler's box, exit code 1, nothing after.
TEST_F(InstallRun, TopLevelErrors) {
    TEntry badCode = File("a.txt", "a");
    badCode.RunCode = 'x';
    TEntry pastEnd = File("a.txt", "a");
    pastEnd.BlockSizeField = 1000;
    const std::string cut = Package("", {File("a.txt", "a")});
    // Cut where entry 1's replace field begins, trailer moved behind the cut.
    const size_t replaceAt = cut.find("|||||0|") + 5;
    const std::string cutOff = cut.substr(0, replaceAt) + LE32(18);

    const struct {
        std::string package;
        std::string text;
    } cases[] = {
        {Package("", {badCode}),
         "Exception EConvertError in module setup.exe at ADDRESS.\n'x' is not a valid integer "
         "value."},
        {Package("", {pastEnd}),
         "Exception EReadError in module setup.exe at ADDRESS.\nStream read error."},
        {cutOff,
         "Exception EReadError in module setup.exe at ADDRESS.\nThe setup package is damaged: "
         "it ends inside the replace field."},
        {"abc" + LE32(70000),
         "Exception EReadError in module setup.exe at ADDRESS.\nNo setup package: the package "
         "trailer points outside the file."},
    };
    for (const auto& c : cases) {
        TTestSystem s;
        SetUpMachine(s);
        EXPECT_EQ(RunPackage(s, c.package), 1);
        ASSERT_EQ(s.Boxes.size(), 1u);
        EXPECT_EQ(s.Boxes[0].Caption, "Application Error");
        EXPECT_EQ(s.Boxes[0].Flags, 0x2010u);
        EXPECT_EQ(ErrorWithoutAddress(s.Boxes[0].Text), c.text);
    }
}

TEST_F(InstallRun, TargetThatCannotBeCreatedEndsTheRun) {
    sys.PutFolder("c:\\Program files\\App\\a.txt"); // a folder of that name
    EXPECT_EQ(RunPackage(sys, Package("", {File("a.txt", "a"), File("b.txt", "b")})), 1);
    EXPECT_EQ(TopLevelError(), "Exception EFCreateError in module setup.exe at ADDRESS.\n"
                               "Cannot create file c:\\program files\\app\\a.txt.");
    EXPECT_FALSE(sys.IsFile(kB));
}

TEST_F(InstallRun, MissingInstallerFile) {
    EXPECT_EQ(RunInstaller(sys), 1);
    EXPECT_EQ(TopLevelError(), "Exception EFOpenError in module setup.exe at ADDRESS.\n"
                               "Cannot open file C:\\Setup\\setup.exe.");
}

TEST(ErrorBoxText, FormatsKindModuleAddressAndStop) {
    EXPECT_EQ(ErrorBoxText("EReadError", "setup.exe", 0x0040A1B0u, "Stream read error"),
              "Exception EReadError in module setup.exe at 0040A1B0.\nStream read error.");
    EXPECT_EQ(ErrorBoxText("EOutOfMemory", "Setup.EXE", 0xDEADBEEFu, "Out of memory."),
              "Exception EOutOfMemory in module Setup.EXE at DEADBEEF.\nOut of memory.");
    EXPECT_EQ(ErrorBoxText("Exception", "a", 0, ""), "Exception Exception in module a at 00000000.\n.");
}
