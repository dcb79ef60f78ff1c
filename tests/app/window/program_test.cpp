// The whole program as a process: on a real X server (xvfb-run, the xcb
// platform) it shows its window and ends with status 0 on SIGTERM; a
// refused driver ends start-up before any window.
#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Bin(const std::string& name)
{
    const char* bin = std::getenv("KELVRA_BIN_DIR");
    return std::string(bin ? bin : ".") + "/" + name;
}

// The child of parent whose command name is name; -1 when there is none.
pid_t ChildNamed(pid_t parent, const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename();
        if (pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent && line.substr(open + 1, close - open - 1) == name)
            return static_cast<pid_t>(std::stol(pid));
    }
    return -1;
}

bool Exists(const std::string& file)
{
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

} // namespace

TEST(Program, ShowsItsWindowOnARealXServerAndEndsWithStatusZeroOnSigterm)
{
    testsupport::TempDir dir("kelvra-program");
    const std::string picture = dir.file("window.png");
    {
        std::ofstream profile(dir.file("profile.conf"));
        profile << "# Kelvra profile\n[4702145000_01]\nRecord File=s:" << dir.file("rec") << "\n";
    }
    testsupport::TestProcess runner;
    ASSERT_TRUE(
        runner.Start({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "env", "QT_QPA_PLATFORM=xcb",
                      "KELVRA_PROFILE=" + dir.file("profile.conf"), "KELVRA_WINDOW_PICTURE=" + picture, Bin("kelvra")},
                     dir.file("output.txt")));
    // The picture is taken once the window has been shown.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Exists(picture); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(50)))
        << runner.Output();
    const pid_t program = ChildNamed(runner.Pid(), "kelvra");
    ASSERT_GT(program, 0) << runner.Output();
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !runner.Running(); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(20)))
        << runner.Output();
    EXPECT_EQ(runner.Stop(), 0) << runner.Output();
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

TEST(Program, ARefusedDriverIsReportedAndNoWindowIsShown)
{
    testsupport::TempDir dir("kelvra-program");
    const std::string picture = dir.file("window.png");
    {
        std::ofstream config(dir.file("adapters.ini"));
        config << "[simulator]\ndriver-compatible = no\n[device 4702145000]\ntype = 2145\nport 1 = ASI asi\n";
    }
    testsupport::TestProcess program;
    ASSERT_TRUE(program.Start({"env", "QT_QPA_PLATFORM=offscreen", "KELVRA_PROFILE=" + dir.file("profile.conf"),
                               "VOREZ_SIM_CONFIG=" + dir.file("adapters.ini"), "KELVRA_WINDOW_PICTURE=" + picture,
                               Bin("kelvra")},
                              dir.file("output.txt")));
    // The text goes to the debug output, then into a box, which the signal closes.
    ASSERT_TRUE(
        program.WaitForOutput("Please install the latest version of the Ruz1uz driver.", std::chrono::seconds(60)))
        << program.Output();
    program.Signal(SIGTERM);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !program.Running(); }, std::chrono::seconds(60),
                                       std::chrono::milliseconds(20)))
        << program.Output();
    EXPECT_EQ(program.Stop(), 0);
    EXPECT_FALSE(Exists(picture));
}
