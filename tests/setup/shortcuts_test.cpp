// Shortcut fields through whole runs: questions, the shell folder lookup,
// the link's settings, and the failures.
#include "setup/shortcuts.h"

#include <gtest/gtest.h>

#include "setup_test_util.h"

using namespace setup_test;

namespace {
// The path that Viewer's target "<p>\Tools\Viewer.exe" resolves to on the standard machine, where
// "<p>" is the lower-cased default program files folder; kViewerFolder is its folder part with the
// trailing backslash.
constexpr const char* kViewer = "c:\\program files\\tools\\viewer.exe";
constexpr const char* kViewerFolder = "c:\\program files\\tools\\";

// The five shortcut fields go in the order Desktop, Startup, Programs, Start Menu, SendTo; a
// leading "?" turns a field into a question, and an empty field makes no link.
TEntry Viewer(std::array<std::string, 5> shortcuts, std::string replace = "0") {
    return TEntry{.Target = "<p>\\Tools\\Viewer.exe", .Shortcuts = std::move(shortcuts),
                  .Replace = std::move(replace), .Content = "viewer"};
}

// The link record expected for a Viewer shortcut at `path`: the target is always the resolved
// file, the third item is empty, and the fourth is the file's folder.
TTestSystem::TLink Link(const std::string& path) {
    return {path, kViewer, "", kViewerFolder};
}

class Shortcuts : public ::testing::Test {
protected:
    // Each test starts from a fresh standard machine, so boxes, links and files never carry over
    // between tests.
    void SetUp() override { SetUpMachine(sys); }
    TTestSystem sys;
};
} // namespace

TEST_F(Shortcuts, QuestionYesMakesTheLinkNoMakesNothing) {
    for (int answer : {win::IDYES, win::IDNO}) {
        // Each answer gets its own system, so the boxes and links of the IDYES pass don't count in
        // the IDNO pass.
        TTestSystem s;
        SetUpMachine(s);
        // With a non-empty title, one box comes before the question and takes the first IDYES; the
        // second answer goes to the Desktop question.
        s.Answers = {win::IDYES, answer};
        EXPECT_EQ(RunPackage(s, Package("Viewer", {Viewer({"?My Viewer", "", "", "", ""})})), 0);
        ASSERT_EQ(s.Boxes.size(), 2u);
        EXPECT_EQ(s.Boxes[1].Text, "Do you want to create a Desktop shortcut for\rMy Viewer?");
        EXPECT_EQ(s.Boxes[1].Caption, "Viewer");
        EXPECT_EQ(s.Boxes[1].Flags, 0x40024u);
        if (answer == win::IDYES) {
            EXPECT_EQ(s.Links, std::vector{Link("C:\\Users\\User\\Desktop\\My Viewer.lnk")});
            EXPECT_TRUE(s.IsFile("C:\\Users\\User\\Desktop\\My Viewer.lnk"));
        } else {
            EXPECT_TRUE(s.Links.empty());
        }
        // The file is written whichever way the question is answered.
        EXPECT_EQ(s.FileBytes(kViewer), "viewer");
    }
}

// Every field kind in order, one without a question, one that is exactly "?"
// (an empty name: ".lnk"), and a name cut to 255 characters.
TEST_F(Shortcuts, EveryFolderAndNameForm) {
    const std::string longName(300, 'L');
    // With an empty title, the only boxes are the Startup and Programs questions, so one answer
    // each.
    sys.Answers = {win::IDYES, win::IDYES};
    EXPECT_EQ(RunPackage(sys, Package("", {Viewer({"Viewer", "?", "?" + longName, "Start Viewer",
                                            "Send To Viewer"})})),
              0);
    // A bare "?" asks about an empty name, and the link becomes just ".lnk" in the Startup folder.
    EXPECT_EQ(sys.Boxes[0].Text, "Do you want to create a Startup shortcut for\r?");
    EXPECT_EQ(sys.Boxes[1].Text,
              "Do you want to create a Programs shortcut for\r" + longName.substr(0, 255) + "?");
    EXPECT_EQ(sys.Links,
              (std::vector{Link("C:\\Users\\User\\Desktop\\Viewer.lnk"),
                           Link("C:\\Users\\User\\Start Menu\\Programs\\Startup\\.lnk"),
                           Link(std::string(kPrograms) + "\\" + longName.substr(0, 255) + ".lnk"),
                           Link("C:\\Users\\User\\Start Menu\\Start Viewer.lnk"),
                           Link("C:\\Users\\User\\SendTo\\Send To Viewer.lnk")}));
}

// A folder named under neither Explorer key: one box per such field, no
// error for the run, and the entry proceeds. The NT family's key is asked
// when the first has no value.
TEST_F(Shortcuts, MissingShellFolder) {
    // SetUpMachine is not called, so the first Explorer key has no shell folders; only Programs is
    // found, under the NT family's key.
    TTestSystem s; // no shell folders under the first key at all
    s.PutFolder("C:\\Program Files");
    s.PutValue(TRootKey::CurrentUser,
               "Software\\Microsoft\\Windows NT\\CurrentVersion\\Explorer\\Shell Folders",
               "Programs", win::REG_SZ, "C:\\NT Programs");
    s.PutFolder("C:\\NT Programs");
    EXPECT_EQ(RunPackage(s, Package("", {Viewer({"One", "", "Two", "", "Three"})})), 0);
    ASSERT_EQ(s.Boxes.size(), 2u);
    // Desktop and SendTo each give one error box and no link, and the run still returns 0.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(s.Boxes[i].Text, i == 0 ? "Desktop" : "SendTo");
        EXPECT_EQ(s.Boxes[i].Caption, "Error in WinShortCut");
        EXPECT_EQ(s.Boxes[i].Flags, 0x40000u);
    }
    EXPECT_EQ(s.Links, std::vector{Link("C:\\NT Programs\\Two.lnk")});
    EXPECT_EQ(s.FileBytes(kViewer), "viewer");
}

TEST_F(Shortcuts, ExistingLinkIsReplaced) {
    const std::string link = std::string(kDesktop) + "\\Viewer.lnk";
    sys.PutFile(link, "an old link");
    RunPackage(sys, Package("", {Viewer({"Viewer", "", "", "", ""})}));
    EXPECT_EQ(sys.DeletedFiles, std::vector<std::string>{link});
    // The old link is deleted before the new one is made; the journal proves that order.
    EXPECT_EQ(sys.Journal, (std::vector<std::string>{"delete:" + link, "link:" + link}));
    EXPECT_NE(sys.FileBytes(link), "an old link");
}

// Links are made before the file is written, so they stay (pointing to the
// entry's path) when the file is then kept or fails.
TEST_F(Shortcuts, LinkStaysWhenTheFileIsKeptOrFails) {
    // An existing file at Viewer's target must survive, with the link still made.
    sys.PutFile(kViewer, "kept");
    TEntry failing = Viewer({"", "", "Broken", "", ""});
    failing.Target = "<p>\\Tools\\Broken.exe";
    // The corrupt block makes extraction of the second entry fail only after its Programs link is
    // made, which ends the run.
    failing.RawBlock = BadChecksumBlock("broken");
    RunPackage(sys, Package("", {Viewer({"Viewer", "", "", "", ""}, "1"), failing}));
    EXPECT_EQ(sys.FileBytes(kViewer), "kept");
    ASSERT_EQ(sys.Links.size(), 2u);
    EXPECT_EQ(sys.Links[0], Link("C:\\Users\\User\\Desktop\\Viewer.lnk"));
    // The link points to the lower-cased resolved path even though no file was written there.
    EXPECT_EQ(sys.Links[1].Target, "c:\\program files\\tools\\broken.exe");
    EXPECT_EQ(sys.Boxes.back().Text, "\rERROR: Extract failed - aborting installation");
}

TEST_F(Shortcuts, FailuresEndTheRun) {
    const struct {
        // linkFailure is the value put in ShellLinkFailure; folderType, when set, stores the
        // Desktop shell folder under that registry type.
        int linkFailure;
        std::optional<uint32_t> folderType;
        const char* text;
    } cases[] = {
        {1, {}, "Exception EOleSysError in module setup.exe at ADDRESS.\nClass not registered."},
        {2, {}, "Exception EIntfCastError in module setup.exe at ADDRESS.\nInterface not supported."},
        {0, win::REG_BINARY,
         "Exception ERegistryException in module setup.exe at ADDRESS.\nInvalid data type for "
         "'Desktop'."},
    };
    for (const auto& c : cases) {
        TTestSystem s;
        SetUpMachine(s);
        s.ShellLinkFailure = c.linkFailure;
        if (c.folderType) s.PutValue(TRootKey::CurrentUser, kShellFolders, "Desktop", *c.folderType, "C:\\");
        // Each failure ends the run with exit code 1 and one box, before the file is written.
        EXPECT_EQ(RunPackage(s, Package("", {Viewer({"Viewer", "", "", "", ""})})), 1);
        ASSERT_EQ(s.Boxes.size(), 1u);
        // The address in the handler's text changes between runs, so it is masked before
        // comparing.
        EXPECT_EQ(ErrorWithoutAddress(s.Boxes[0].Text), c.text);
        EXPECT_FALSE(s.IsFile(kViewer));
    }
}
