// test-label: program
// test-processors: 2
// The whole program as a process: on a real X server (Xvfb, the xcb
// platform) it shows its window with its icon, ends with status 0 on SIGTERM
// and keeps its window position across a restart; a refused driver ends
// start-up before any window, a refused buffer size does not; a recording
// started by the autostart switch is finished in order on SIGTERM, SIGINT and
// SIGHUP, and when the X server goes away, with every line reported up to the
// end in the message log; a profile that cannot be written is said in the
// message log as well as on standard error. Each test runs the program, most
// beside an X server of its own, and one with the automatic recording buffer
// of up to 1 GiB: twice an ordinary test's share of the machine.
#include "common/ChildProcess.h"
#include "common/Files.h"
#include "common/TempDir.h"
#include "common/Tools.h"
#include "common/WaitUntil.h"
#include "common/XServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Exists(const std::string& file)
{
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

enum class Frames { None, WindowManager };

// A small recording buffer for a program that records: the automatic one is
// a quarter of the machine's memory, faulted in at start.
const std::vector<std::string> kSmallBuffer{"-bufsize", "32"};

// The program on an X server of its own; the program ends first.
struct OnXServer {
    testsupport::XServer server;
    testsupport::TestProcess program;
};

// Starts the program with its arguments on its own X server with profile,
// saving a picture of the window once it is shown; with a window manager
// (openbox) that frames the window, started and ready before it.
bool StartOnXServer(OnXServer& run, const std::string& profile, const std::string& picture, const std::string& log,
                    const std::vector<std::string>& args = kSmallBuffer, Frames frames = Frames::None,
                    const std::string& workingFolder = ".")
{
    if (!run.server.Start() || (frames == Frames::WindowManager && !run.server.StartWindowManager())) {
        ADD_FAILURE() << run.server.Log();
        return false;
    }
    std::vector<std::string> command{"env",
                                     "-C",
                                     workingFolder,
                                     "QT_QPA_PLATFORM=xcb",
                                     "KELVRA_PROFILE=" + profile,
                                     "KELVRA_WINDOW_PICTURE=" + picture,
                                     testsupport::ToolPath("kelvra")};
    command.insert(command.end(), args.begin(), args.end());
    return run.program.Start(run.server.Client(command), log);
}

// Runs the program on its own X server with profile until its window has
// been shown (picture written), then, when whileShown is given, runs it, and
// ends the program with SIGTERM. The program's exit status.
void RunUntilShownThenTerminate(const std::string& profile, const std::string& picture, const std::string& log,
                                int* status, const std::function<void(const testsupport::XServer&)>& whileShown = {},
                                Frames frames = Frames::None)
{
    *status = -1;
    OnXServer run;
    ASSERT_TRUE(StartOnXServer(run, profile, picture, log, kSmallBuffer, frames));
    // The picture is taken once the window has been shown.
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Exists(picture); }, testsupport::kPatience, std::chrono::milliseconds(50)))
        << run.program.Output();
    if (whileShown)
        whileShown(run.server);
    run.program.Signal(SIGTERM);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !run.program.Running(); }, testsupport::kPatience,
                                       std::chrono::milliseconds(20)))
        << run.program.Output();
    *status = run.program.Stop();
    EXPECT_EQ(*status, 0) << run.program.Output();
}

// Where the X server has the program's window: "x,y", or what xwininfo said.
std::string WindowPlace(const testsupport::XServer& server, const std::string& title)
{
    const std::string info = server.Run({"xwininfo", "-name", title});
    const auto value = [&](const std::string& label) -> std::string {
        const auto at = info.find(label);
        if (at == std::string::npos)
            return {};
        std::istringstream in(info.substr(at + label.size()));
        int v = 0;
        return in >> v ? std::to_string(v) : std::string();
    };
    const std::string x = value("Absolute upper-left X:");
    const std::string y = value("Absolute upper-left Y:");
    return x.empty() || y.empty() ? info : x + "," + y;
}

// The integer value name of section in a profile file; kAbsent when absent.
constexpr int kAbsent = -32768;

int ProfileInt(const std::string& file, const std::string& section, const std::string& name)
{
    std::ifstream in(file);
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inSection = line == "[" + section + "]";
            continue;
        }
        const std::string prefix = name + "=i:";
        if (inSection && line.starts_with(prefix))
            return std::stoi(line.substr(prefix.size()));
    }
    return kAbsent;
}

// The profile file with the window position of section replaced (written
// aside and renamed, as the program writes it).
void ReplacePosition(const std::string& file, const std::string& section, int x, int y)
{
    std::ifstream in(file);
    std::ostringstream out;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[')
            inSection = line == "[" + section + "]";
        else if (inSection && line.starts_with("Application X Position="))
            line = "Application X Position=i:" + std::to_string(x);
        else if (inSection && line.starts_with("Application Y Position="))
            line = "Application Y Position=i:" + std::to_string(y);
        out << line << "\n";
    }
    in.close();
    {
        std::ofstream replaced(file + ".edit");
        replaced << out.str();
    }
    std::filesystem::rename(file + ".edit", file);
}

// Ends the program with the signal, which closes its window as the close
// box does, and expects exit status 0.
void EndWithSignal(testsupport::TestProcess& program, int signal)
{
    program.Signal(signal);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !program.Running(); }, testsupport::kPatience,
                                       std::chrono::milliseconds(20)))
        << program.Output();
    EXPECT_EQ(program.Stop(), 0) << program.Output();
}

std::uintmax_t FileSize(const std::string& file)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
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
    int status = -1;
    RunUntilShownThenTerminate(dir.file("profile.conf"), picture, dir.file("output.txt"), &status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

TEST(Program, TheWindowPositionIsSavedAtCloseAndRestoredAtTheNextStart)
{
    testsupport::TempDir dir("kelvra-program");
    const std::string profile = dir.file("profile.conf");
    const std::string section = "4702145000_01";
    {
        // A position beyond the 1280x1024 screen, as left by a larger display.
        std::ofstream out(profile);
        out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" << section << "\n[" << section
            << "]\nRecord File=s:" << dir.file("rec") << "\nApplication X Position=i:5000\n"
            << "Application Y Position=i:4000\n";
    }
    const std::string title = "0. KELVRA - rec";
    int status = -1;
    std::string shownAt;
    RunUntilShownThenTerminate(profile, dir.file("first.png"), dir.file("first.txt"), &status,
                               [&](const testsupport::XServer& server) { shownAt = WindowPlace(server, title); });
    ASSERT_EQ(status, 0);
    // The window was brought onto the screen, and that is where it was at close.
    const int x = ProfileInt(profile, section, "Application X Position");
    const int y = ProfileInt(profile, section, "Application Y Position");
    EXPECT_EQ(shownAt, std::to_string(x) + "," + std::to_string(y));
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LT(x, 1280 - 100);
    EXPECT_LT(y, 1024 - 100);

    // The next start opens there; the close writes where the window is, not
    // what the profile held meanwhile.
    std::string icon;
    RunUntilShownThenTerminate(profile, dir.file("second.png"), dir.file("second.txt"), &status,
                               [&](const testsupport::XServer& server) {
                                   shownAt = WindowPlace(server, title);
                                   icon = server.Run({"xprop", "-name", title, "_NET_WM_ICON"});
                                   ReplacePosition(profile, section, 1, 1);
                               });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(shownAt, std::to_string(x) + "," + std::to_string(y));
    // What a window manager shows for the minimised window.
    EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
    EXPECT_EQ(ProfileInt(profile, section, "Application X Position"), x);
    EXPECT_EQ(ProfileInt(profile, section, "Application Y Position"), y);
}

// A window manager frames the window: the stored position is the frame's
// corner, and the next start puts the frame, not the client area, there.
TEST(Program, UnderAWindowManagerTheWindowReopensWhereItWasClosed)
{
    testsupport::TempDir dir("kelvra-program");
    const std::string profile = dir.file("profile.conf");
    const std::string section = "4702145000_01";
    {
        std::ofstream out(profile);
        out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" << section << "\n[" << section
            << "]\nRecord File=s:" << dir.file("rec") << "\nApplication X Position=i:300\n"
            << "Application Y Position=i:200\n";
    }
    const std::string title = "0. KELVRA - rec";
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        int status = -1;
        std::string clientAt, extents;
        const std::string name = dir.file("run" + std::to_string(run));
        RunUntilShownThenTerminate(
            profile, name + ".png", name + ".txt", &status,
            [&](const testsupport::XServer& server) {
                // The manager may move the framed window just after it is
                // first painted: read it once the frame's corner is where the
                // profile says, or as it is after a while.
                testsupport::WaitUntil(
                    [&] {
                        clientAt = WindowPlace(server, title);
                        extents = server.Run({"xprop", "-name", title, "_NET_FRAME_EXTENTS"});
                        int l = -1, r = -1, t = -1;
                        return std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d", &l, &r, &t) ==
                                   3 &&
                               clientAt == std::to_string(300 + l) + "," + std::to_string(200 + t);
                    },
                    testsupport::kPatience, std::chrono::milliseconds(50));
            },
            Frames::WindowManager);
        ASSERT_EQ(status, 0);
        int left = -1, right = -1, top = -1;
        ASSERT_EQ(std::sscanf(extents.c_str(), "_NET_FRAME_EXTENTS(CARDINAL) = %d, %d, %d", &left, &right, &top), 3)
            << extents;
        EXPECT_GT(top, 0) << "the window was not framed";
        EXPECT_EQ(clientAt, std::to_string(300 + left) + "," + std::to_string(200 + top));
        EXPECT_EQ(ProfileInt(profile, section, "Application X Position"), 300);
        EXPECT_EQ(ProfileInt(profile, section, "Application Y Position"), 200);
    }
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
                               testsupport::ToolPath("kelvra")},
                              dir.file("output.txt")));
    // The text goes to the debug output, then into a box, which the signal closes.
    ASSERT_TRUE(
        program.WaitForOutput("Please install the latest version of the Ruz1uz driver.", testsupport::kPatience))
        << program.Output();
    ASSERT_NO_FATAL_FAILURE(EndWithSignal(program, SIGTERM));
    EXPECT_FALSE(Exists(picture));
}

TEST(Program, ARefusedBufferSizeIsShownAndStartUpGoesOnToTheWindow)
{
    testsupport::TempDir dir("kelvra-program");
    const std::string picture = dir.file("window.png");
    {
        std::ofstream profile(dir.file("profile.conf"));
        profile << "# Kelvra profile\n[4702145000_01]\nRecord File=s:" << dir.file("rec") << "\n";
    }
    // The refused size leaves the buffer at its automatic size, up to 1 GiB
    // (hence this file's share of the machine, declared at its head).
    OnXServer run;
    ASSERT_TRUE(StartOnXServer(run, dir.file("profile.conf"), picture, dir.file("output.txt"), {"-bufsize", "5"}));
    // The box, captioned with the program's name, holds start-up before the window.
    std::string windows;
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            windows = run.server.Run({"xwininfo", "-root", "-tree"});
            return windows.find("\"KELVRA\":") != std::string::npos;
        },
        testsupport::kPatience, std::chrono::milliseconds(200)))
        << windows << run.program.Output();
    EXPECT_EQ(windows.find("KELVRA - rec"), std::string::npos) << windows;
    EXPECT_FALSE(Exists(picture));

    // Closing the box lets start-up go on: the window is shown.
    run.program.Signal(SIGTERM);
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return Exists(picture); }, testsupport::kPatience, std::chrono::milliseconds(50)))
        << run.program.Output();
    run.program.Signal(SIGTERM);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !run.program.Running(); }, testsupport::kPatience,
                                       std::chrono::milliseconds(20)))
        << run.program.Output();
    EXPECT_EQ(run.program.Stop(), 0) << run.program.Output();
}

struct SignalCase {
    const char* what;
    int signal;
    bool loop;        // a single loop file that has wrapped, else a manual recording
    bool copyBlocked; // a folder has the name of the re-ordered copy, so the re-ordering fails
    // The log line of the re-ordering at the end ("{copy}" the copy's path); empty for none.
    const char* reorderLine;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.what; }

class ProgramSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(ProgramSignal, EndsAnAutostartedRecordingInOrder)
{
    const SignalCase& c = GetParam();
    testsupport::TempDir dir("kelvra-program");
    const std::string file = dir.file("rec.ts");
    {
        std::ofstream profile(dir.file("profile.conf"));
        profile << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:4702145000_01\n[4702145000_01]\n"
                << "Record File=s:" << dir.file("rec") << "\n";
        if (c.loop)
            profile << "Record Mode=i:1039\nRecord Option (Single/Multi)=i:1041\nLoop File activated=i:1\n"
                    << "Max Size=i:2\n";
        else
            profile << "Record Mode=i:1040\n";
    }
    if (c.copyBlocked)
        std::filesystem::create_directory(file + ".temp");
    testsupport::TestProcess program;
    ASSERT_TRUE(program.Start({"env", "QT_QPA_PLATFORM=offscreen", "KELVRA_PROFILE=" + dir.file("profile.conf"),
                               testsupport::ToolPath("kelvra"), "-autostart", kSmallBuffer[0], kSmallBuffer[1]},
                              dir.file("output.txt")));
    if (c.loop) {
        // Wrapped: the start of the file holds later packets than it did.
        std::string first;
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] {
                first = testsupport::ReadFile(file).substr(0, 64u << 10);
                return first.size() == 64u << 10;
            },
            testsupport::kPatience, std::chrono::milliseconds(20)))
            << program.Output();
        ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::ReadFile(file).substr(0, first.size()) != first; },
                                           testsupport::kPatience, std::chrono::milliseconds(20)))
            << program.Output();
    } else {
        ASSERT_TRUE(testsupport::WaitUntil([&] { return FileSize(file) > 4u << 20; }, testsupport::kPatience,
                                           std::chrono::milliseconds(20)))
            << program.Output();
    }
    // The signal closes the window as its close box does: the run is stopped
    // and what was read is written before the program ends.
    ASSERT_NO_FATAL_FAILURE(EndWithSignal(program, c.signal));
    if (c.copyBlocked) {
        // Left in wrap order, whole.
        EXPECT_GT(FileSize(file), 1u << 20);
    } else {
        const std::string report = testsupport::VerifyReport(file);
        EXPECT_NE(report.find("result: intact"), std::string::npos) << report;
        EXPECT_NE(report.find("gaps: 0"), std::string::npos) << report;
    }

    // What was reported up to the end reached the message log, the
    // re-ordering that runs after the run's end too.
    const std::string log = testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt"));
    EXPECT_EQ(testsupport::CountOccurrences(log, " INFO : Recording stopped\r\n"), 1) << log;
    if (*c.reorderLine) {
        std::string line = c.reorderLine;
        if (const auto at = line.find("{copy}"); at != std::string::npos)
            line.replace(at, 6, file + ".temp");
        EXPECT_EQ(testsupport::CountOccurrences(log, " " + line + "\r\n"), 1) << log;
    }
}

INSTANTIATE_TEST_SUITE_P(
    TerminationSignals, ProgramSignal,
    testing::Values(SignalCase{"Sigterm", SIGTERM, false, false, ""}, SignalCase{"Sigint", SIGINT, false, false, ""},
                    SignalCase{"SigtermWithAWrappedLoopFile", SIGTERM, true, false, "INFO : File re-ordering finished"},
                    // A closed terminal.
                    SignalCase{"SighupWithAWrappedLoopFile", SIGHUP, true, false, "INFO : File re-ordering finished"},
                    SignalCase{"SigtermWithALoopFileThatCannotBeReordered", SIGTERM, true, true,
                               "ALAR : File re-ordering failed: cannot create {copy}: File exists"}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.what); });

// The profile is read before the message log runs, and names the log's
// folder: its notice goes to standard error at once and into the log once
// the window has loaded the settings.
TEST(ProgramProfile, ANoticeOfAnUnwritableProfileReachesStandardErrorAndTheMessageLogOnce)
{
    for (const bool folder : {false, true}) { // a read-only profile, or a folder in the profile's place
        SCOPED_TRACE(folder ? "a folder" : "read-only");
        testsupport::TempDir dir("kelvra-program");
        const std::string profile = dir.file("profile.conf");
        const std::string picture = dir.file("window.png");
        std::filesystem::create_directory(dir.file("home"));
        std::string notice, log;
        if (folder) {
            std::filesystem::create_directory(profile);
            notice = "Profile file " + profile +
                     " is not a regular file (a directory); default settings are used and nothing is saved to it";
            log = dir.file("home/Kelvra/KelvraLog.txt");
        } else {
            std::ofstream(profile) << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:4702145000_01\n"
                                   << "[4702145000_01]\nRecord File=s:" << dir.file("rec") << "\n";
            ASSERT_EQ(::chmod(profile.c_str(), 0444), 0);
            notice = "Profile file " + profile +
                     ": it is read-only (mode 0444); its settings are used and nothing is saved to it";
            log = dir.file("KelvraLog.txt");
        }
        testsupport::TestProcess program;
        ASSERT_TRUE(program.Start({"env", "QT_QPA_PLATFORM=offscreen", "HOME=" + dir.file("home"),
                                   "KELVRA_PROFILE=" + profile, "KELVRA_WINDOW_PICTURE=" + picture,
                                   testsupport::ToolPath("kelvra"), kSmallBuffer[0], kSmallBuffer[1]},
                                  dir.file("output.txt")));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Exists(picture); }, testsupport::kPatience,
                                           std::chrono::milliseconds(50)))
            << program.Output();
        ASSERT_NO_FATAL_FAILURE(EndWithSignal(program, SIGTERM));
        EXPECT_EQ(testsupport::CountOccurrences(program.Output(), notice + "\n"), 1) << program.Output();
        const std::string logged = testsupport::ReadUtf16LeFile(log);
        EXPECT_EQ(testsupport::CountOccurrences(logged, " WARN : " + notice + "\r\n"), 1) << logged;
    }
}

// Qt ends the process with exit(1) when its X server goes: the recording is
// finished in order first, and nothing the engine's threads use is freed
// under them (the sanitizer build checks that), nor do they leave anything in
// the working folder.
TEST(ProgramRecording, TheXServerGoingAwayEndsTheRecordingInOrder)
{
    testsupport::TempDir dir("kelvra-program");
    const std::string profile = dir.file("profile.conf");
    const std::string section = "4702145000_01";
    const std::string work = dir.file("work");
    std::filesystem::create_directory(work);
    {
        std::ofstream out(profile);
        out << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" << section << "\n[" << section
            << "]\nRecord File=s:" << dir.file("rec") << "\nRecord Mode=i:1039\nRecord Option (Single/Multi)=i:1042\n"
            << "Max Size=i:1\nMaximum Number of files=i:1000\nFile index controlled by application=i:1\n";
    }
    OnXServer run;
    ASSERT_TRUE(StartOnXServer(run, profile, dir.file("window.png"), dir.file("output.txt"),
                               {"-autostart", "-bufsize", "32"}, Frames::None, work));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::SeriesFilesIn(dir.path(), "rec").size() >= 3; },
                                       testsupport::kPatience, std::chrono::milliseconds(20)))
        << run.program.Output();
    run.server.Process().Signal(SIGTERM);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !run.program.Running(); }, testsupport::kPatience,
                                       std::chrono::milliseconds(20)))
        << run.program.Output();
    run.program.Stop();
    const std::string output = run.program.Output();
    ASSERT_NE(output.find("The X11 connection broke"), std::string::npos) << output;
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;

    const std::vector<std::string> files = testsupport::SeriesFilesIn(dir.path(), "rec");
    ASSERT_GE(files.size(), 3u);
    const std::string joined = dir.file("joined.ts");
    {
        std::ofstream out(joined, std::ios::binary);
        for (const std::string& f : files) {
            const std::string report = testsupport::VerifyReport(f);
            EXPECT_TRUE(testsupport::ReportsIntact(report)) << f << "\n" << report;
            std::ifstream in(f, std::ios::binary);
            out << in.rdbuf();
        }
    }
    const std::string report = testsupport::VerifyReport(joined);
    EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
    // The index after the last file, as a stop leaves it.
    const int last = std::stoi(files.back().substr(files.back().size() - 8, 5));
    EXPECT_EQ(ProfileInt(profile, section, "File index controlled by application"), last + 1);
    EXPECT_TRUE(std::filesystem::is_empty(work));
}

// A FIFO as the record file is refused at once instead of waiting for a
// reader, so that the program can still be closed.
TEST(ProgramRecording, AFifoAsTheRecordFileIsRefusedAndSigtermStillEndsTheProgram)
{
    testsupport::TempDir dir("kelvra-program");
    ASSERT_EQ(::mkfifo(dir.file("rec.ts").c_str(), 0600), 0);
    {
        std::ofstream profile(dir.file("profile.conf"));
        profile << "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:4702145000_01\n[4702145000_01]\n"
                << "Record File=s:" << dir.file("rec") << "\nRecord Mode=i:1040\n";
    }
    testsupport::TestProcess program;
    ASSERT_TRUE(program.Start({"env", "QT_QPA_PLATFORM=offscreen", "KELVRA_PROFILE=" + dir.file("profile.conf"),
                               testsupport::ToolPath("kelvra"), "-autostart", "-bufsize", "32"},
                              dir.file("output.txt")));
    // The refusal reaches the message log beside the record file.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            return testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt"))
                       .find("Failed to access or open the file: " + dir.file("rec.ts")) != std::string::npos;
        },
        testsupport::kPatience, std::chrono::milliseconds(20)))
        << program.Output();
    ASSERT_NO_FATAL_FAILURE(EndWithSignal(program, SIGTERM));
}
