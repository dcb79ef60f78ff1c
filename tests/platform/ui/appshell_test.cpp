// The application shell: command-line words, the program's own name and
// folder, and termination signals that close the main window.
#include "support/QtTestApp.h"
#include "ui/AppShell.h"
#include "ui/Dialog.h"
#include "ui/Module.h"

#include <QDialog>
#include <QTimer>

#include <csignal>
#include <string>
#include <tuple>
#include <vector>

using testsupport::QtTest;
using testsupport::WaitHandlingEvents;

namespace {

using Param = std::tuple<std::string, bool, bool>;

// Records the callback's arguments in call order, so that a test can compare texts, flag marks and
// last marks in one step.
std::vector<Param> Parse(const std::vector<std::string>& words)
{
    std::vector<Param> seen;
    ui::ParseCommandLine(
        words, [&](const std::string& text, bool isFlag, bool isLast) { seen.emplace_back(text, isFlag, isLast); });
    return seen;
}

} // namespace

TEST(CommandLine, FlagsLoseTheirDashOrSlashAndTheLastWordIsMarked)
{
    // "-bufsize" arrives as "bufsize" with the flag mark, "64" as a plain word, and only
    // "/autostart" carries the last mark. An empty word is still reported, as a plain last word,
    // whereas an empty list makes no call.
    EXPECT_EQ(Parse({"-bufsize", "64", "/autostart"}),
              (std::vector<Param>{{"bufsize", true, false}, {"64", false, false}, {"autostart", true, true}}));
    EXPECT_TRUE(Parse({}).empty());
    EXPECT_EQ(Parse({""}), (std::vector<Param>{{"", false, true}}));
}

TEST(Module, TheProgramIsFoundThroughProc)
{
    const std::string path = ui::ModulePath();
    ASSERT_FALSE(path.empty());
    // This is the file name of the running test program, so renaming the build target means
    // changing it here too.
    EXPECT_EQ(ui::ModuleName(), "platform_ui_appshell_test");
    EXPECT_EQ(ui::ModuleDirectory() + "/" + ui::ModuleName(), path);
}

TEST(Module, NameAndFolderOfAPath)
{
    struct Case {
        const char* path;
        const char* name;
        const char* dir;
    };
    // Only a dot in the last part of the path starts an extension, so the one in "k.v2" is left
    // alone. A leading dot, as in ".hidden", belongs to the name. The folder of "/kelvra" is the
    // root itself, and a bare name has an empty folder.
    const Case cases[] = {{"/usr/bin/kelvraDBG12", "kelvraDBG12", "/usr/bin"},
                          {"/opt/k.v2/kelvra.bin", "kelvra", "/opt/k.v2"},
                          {"/opt/k.v2/kelvra", "kelvra", "/opt/k.v2"},
                          {"/kelvra", "kelvra", "/"},
                          {"kelvra", "kelvra", ""},
                          {"/home/u/.hidden", ".hidden", "/home/u"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ui::NameWithoutExtension(c.path), c.name) << c.path;
        EXPECT_EQ(ui::DirectoryOf(c.path), c.dir) << c.path;
    }
}

class SignalTest : public QtTest {};

TEST_F(SignalTest, TerminationClosesTheBoxAboveTheWindowAndThenTheWindowAsItsCloseBox)
{
    ui::Dialog main;
    int closed = 0;
    // The handler replaces the dialog's own way of cancelling, so it must end the dialog itself
    // for the window to close.
    main.OnCommand(ui::IDCANCEL, [&] {
        ++closed;
        main.EndDialog(ui::IDCANCEL);
    });
    ui::SetMainWindow(&main);
    ASSERT_TRUE(ui::RouteTerminationSignals());
    main.show();
    QDialog box(&main);
    box.setModal(true);
    bool boxEnded = false;
    // The timer fires only once WaitHandlingEvents runs the event loop. By then the finished
    // handler below is connected, and the box is opened right before the signal is raised.
    QTimer::singleShot(0, [&] {
        box.open();
        std::raise(SIGTERM);
    });
    QObject::connect(&box, &QDialog::finished, [&] { boxEnded = true; });
    EXPECT_TRUE(WaitHandlingEvents([&] { return boxEnded && closed == 1; }));
    EXPECT_FALSE(main.isVisible());
    // The dialog is a local object, so the shell must drop its pointer before the test returns.
    ui::SetMainWindow(nullptr);
}

// Combines the Qt set-up of SignalTest with a signal number as parameter, so the same test body
// runs once per signal.
class OtherSignalTest : public SignalTest, public ::testing::WithParamInterface<int> {};

// An interrupt, and the hang-up of a closed terminal.
TEST_P(OtherSignalTest, ClosesTheWindowToo)
{
    ui::Dialog main;
    int closed = 0;
    main.OnCommand(ui::IDCANCEL, [&] {
        ++closed;
        main.EndDialog(ui::IDCANCEL);
    });
    ui::SetMainWindow(&main);
    ASSERT_TRUE(ui::RouteTerminationSignals());
    main.show();
    std::raise(GetParam());
    EXPECT_TRUE(WaitHandlingEvents([&] { return closed == 1; }));
    ui::SetMainWindow(nullptr);
}

// The generator names the runs Sigint and Sighup instead of 0 and 1; the names must be unique and
// free of punctuation.
INSTANTIATE_TEST_SUITE_P(Signals, OtherSignalTest, ::testing::Values(SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(info.param == SIGINT ? "Sigint" : "Sighup"); });
