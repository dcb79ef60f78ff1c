// The record file's name through the window: the extension of a name that
// comes in is cut once and a stored name is applied as it is, so every start
// records into the file the operator named; a device is written as it is
// named; a fresh section records into the user's folder ~/Kelvra, never into
// the program's own, and says why nothing is recorded where a file is in the
// folder's place; a line break in a name is shown written out. HOME is a
// folder of the test.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/Files.h"
#include "core/KelvraApp.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ThreadMessages.h"
#include "os/DebugOutput.h"
#include "res/HouseColors.h"
#include "ui/Module.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

constexpr const char* kOtherPort = "4702145000_03";
constexpr int kSync = WM_APP + 0x7F0; // unhandled: a send of it waits for the queue

std::uintmax_t Size(const std::string& file)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
}

// The files of the folder whose names begin with prefix, with their sizes.
std::map<std::string, std::uintmax_t> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::map<std::string, std::uintmax_t> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().starts_with(prefix))
            found[e.path().filename().string()] = Size(e.path().string());
    return found;
}

} // namespace

class RecordFileNameTest : public WindowFixture {
protected:
    void SetUp() override
    {
        if (const char* home = std::getenv("HOME"))
            previousHome = home;
        fs::create_directories(Home());
        ::setenv("HOME", Home().c_str(), 1);
        for (const char* stray : kStrays)
            if (fs::exists(stray))
                straysBefore.push_back(stray);
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        if (previousHome)
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        // What a recorder that treats /dev as a folder of files leaves there.
        for (const char* stray : kStrays)
            if (std::find(straysBefore.begin(), straysBefore.end(), stray) == straysBefore.end() && fs::remove(stray))
                ADD_FAILURE() << "left " << stray;
    }
    static constexpr const char* kStrays[] = {"/dev/null.ts", "/dev/KelvraLog.txt"};
    std::string PortSectionLines() const override
    {
        return "[" + std::string(kOtherPort) + "]\nRecord File=s:" + dir.file("other") + "\n";
    }

    std::string Home() const { return dir.file("home"); }
    std::string UserFolder() const { return Home() + "/Kelvra/"; }
    std::string Field() const { return dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(); }
    void Type(const std::string& text)
    {
        dlg->SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(text));
        dlg->OnKillfocusRecordFile();
    }

    // Record until written holds data, then Stop.
    void RecordInto(const std::string& written)
    {
        CKelvraApp& app = GetKelvraApp();
        ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
        if (!written.empty()) {
            ASSERT_TRUE(Until([&] { return Size(written) >= 64u << 10; }, 30000)) << written;
        }
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    }

    std::string Log() const { return testsupport::ReadUtf16LeFile(UserFolder() + "KelvraLog.txt"); }

    std::optional<std::string> previousHome;
    std::vector<std::string> straysBefore;
};

TEST_F(RecordFileNameTest, ADottedNameIsRecordedUnderItsNameAtEveryStart)
{
    struct Entry {
        const char* name;
        std::function<void(const std::string& withExtension)> enter;
    };
    const Entry entries[] = {
        {"typed", [&](const std::string& file) { Type(" " + file + " "); }},
        {"chosen",
         [&](const std::string& file) {
             boxes.fileAnswers.push_back({QString::fromStdString(file)});
             ASSERT_TRUE(dlg->RouteCommand(ID_FILE_SAVE_AS));
         }},
        {"stored",
         [&](const std::string& file) {
             // As a profile holds it: without the extension, which the writer adds.
             ASSERT_TRUE(ProfileSection::WriteStringIn(kPortSection, "Record File", file.substr(0, file.size() - 3)));
             ASSERT_TRUE(SelectPort(kOtherPort));
             ASSERT_TRUE(SelectPort(kPortSection));
         }},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string name = dir.file(std::string(e.name) + ".bbc");
        e.enter(name + ".ts");
        const SettingsStore& s = GetSettingsStore();
        EXPECT_EQ(s.GetRecordFile(), name);
        EXPECT_EQ(s.GetBaseFileName(), std::string(e.name) + ".bbc");
        EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "Record File"), name);
        EXPECT_EQ(dlg->windowTitle().toStdString(), "0. KELVRA - " + std::string(e.name) + ".bbc");
        for (int run = 0; run < 2; ++run) {
            // What applies the record file again: the field left as it is,
            // and the section loaded anew, as at the next start.
            dlg->OnKillfocusRecordFile();
            ASSERT_TRUE(SelectPort(kOtherPort));
            ASSERT_TRUE(SelectPort(kPortSection));
            EXPECT_EQ(s.GetRecordFile(), name) << run;
            EXPECT_EQ(Field(), " " + name) << run;
            RecordInto(name + ".ts");
        }
        const std::map<std::string, std::uintmax_t> files = FilesStartingWith(dir.path(), e.name);
        ASSERT_EQ(files.size(), 1u) << files.begin()->first;
        EXPECT_EQ(files.begin()->first, std::string(e.name) + ".bbc.ts");
    }
}

TEST_F(RecordFileNameTest, ADeviceIsWrittenAsItIsNamedAndTheLogGoesToTheUserFolder)
{
    const std::string link = dir.file("sink");
    const std::string dotted = dir.file("tap.ts");
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    ASSERT_EQ(::symlink("/dev/null", dotted.c_str()), 0);
    for (const std::string& device : {std::string("/dev/null"), link, dotted}) {
        SCOPED_TRACE(device);
        Type(device);
        EXPECT_EQ(GetSettingsStore().GetRecordFile(), device);
        EXPECT_FALSE(GetKelvraApp().HasFlag(APP_FLAG_FILE_ERROR));
        for (int run = 0; run < 2; ++run) {
            RecordInto("");
            ASSERT_TRUE(Until([&] {
                return testsupport::CountOccurrences(Log(), "File created: " + device + "\r\n") == run + 1;
            })) << Log();
        }
        EXPECT_FALSE(fs::exists(device + ".ts"));
        EXPECT_EQ(testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt")).find("File created: " + device),
                  std::string::npos);
        // Said once for the folder it would have gone to.
        const std::string folder = device == "/dev/null" ? "/dev/" : dir.slash();
        EXPECT_EQ(testsupport::CountOccurrences(Log(), "The message log is written to " + UserFolder() +
                                                           "KelvraLog.txt: the folder " + folder + " holds devices"),
                  1)
            << Log();
    }
    EXPECT_EQ(Reported(LOG_ALARM, "Saving File/Directory is not valid, or in use!"), 0);
    // A file again: the log is back in the record folder.
    Type(dir.file("plain"));
    RecordInto(dir.file("plain.ts"));
    EXPECT_TRUE(Until([&] {
        return testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt")).find("File created: " + dir.file("plain.ts")) !=
               std::string::npos;
    }));
}

// A path longer than the system takes names no file, and following it
// folder by folder costs time: it is refused wherever it comes in (a
// stored section, the field, Save As), and the record file applied before
// stays, or where there is none the file of a section that names none.
class LongStoredPathTest : public RecordFileNameTest {
protected:
    static std::string LongPath(const TempDir& in)
    {
        return in.slash() + [] {
            std::string folders;
            for (int i = 0; i < 16000; ++i)
                folders += "d/";
            return folders;
        }() + "rec";
    }
    std::string ProfileText() const override
    {
        return "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n[" + PortKey() +
               "]\nRecord File=s:" + LongPath(dir) + "\n";
    }
    static std::string Refusal(const std::string& path)
    {
        return "Record file refused: a path of " + std::to_string(path.size()) +
               " bytes is longer than the system allows (4095)";
    }
};

TEST_F(LongStoredPathTest, IsRefusedWhereItComesInAndTheFileBeforeStays)
{
    const SettingsStore& s = GetSettingsStore();
    EXPECT_EQ(s.GetRecordFile(), UserFolder() + "Kelvra");
    EXPECT_EQ(Field(), " " + UserFolder() + "Kelvra");
    EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "Record File"), UserFolder() + "Kelvra");
    EXPECT_EQ(Reported(LOG_WARN, Refusal(LongPath(dir))), 1);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);

    Type(dir.file("mine"));
    const struct {
        const char* what;
        std::function<void()> enter;
    } routes[] = {
        {"typed", [&] { Type(LongPath(dir) + ".ts"); }},
        {"chosen",
         [&] {
             boxes.fileAnswers.push_back({QString::fromStdString(LongPath(dir) + ".ts")});
             ASSERT_TRUE(dlg->RouteCommand(ID_FILE_SAVE_AS));
         }},
    };
    int refusals = 0;
    for (const auto& route : routes) {
        SCOPED_TRACE(route.what);
        route.enter();
        EXPECT_EQ(s.GetRecordFile(), dir.file("mine"));
        EXPECT_EQ(Field(), " " + dir.file("mine"));
        EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "Record File"), dir.file("mine"));
        EXPECT_EQ(Reported(LOG_WARN, Refusal(LongPath(dir) + ".ts")), ++refusals);
        EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    }
    RecordInto(dir.file("mine.ts"));
}

// A section that names no record file: the default is in the user's folder.
class FreshSectionTest : public RecordFileNameTest {
protected:
    std::string ProfileText() const override
    {
        return "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n[" + PortKey() + "]\n";
    }
};

TEST_F(FreshSectionTest, RecordsIntoTheUserFolderNotIntoTheProgramsFolder)
{
    const std::map<std::string, std::uintmax_t> programFolder = FilesStartingWith(ui::ModuleDirectory(), "Kelvra");
    const SettingsStore& s = GetSettingsStore();
    EXPECT_EQ(s.GetRecordFile(), UserFolder() + "Kelvra");
    EXPECT_EQ(s.GetRecordDirectory(), UserFolder());
    EXPECT_EQ(Field(), " " + UserFolder() + "Kelvra");
    EXPECT_EQ(ProfileSection::ReadStringIn(kPortSection, "Message Log Directory Name"), UserFolder());
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);

    RecordInto(UserFolder() + "Kelvra.ts");
    EXPECT_TRUE(Until([&] { return Log().find("Recording started") != std::string::npos; })) << Log();
    EXPECT_EQ(FilesStartingWith(ui::ModuleDirectory(), "Kelvra"), programFolder);
}

// ~/Kelvra is a file: nothing can be recorded or logged in it, and the
// window and standard error say why, since the log cannot hold it.
class BlockedUserFolderTest : public FreshSectionTest {
protected:
    void SetUp() override
    {
        fs::create_directories(Home());
        std::ofstream(Home() + "/Kelvra") << "not a folder";
        previousSink = os::SetDebugSink([this](std::string_view text) {
            std::lock_guard<std::mutex> guard(outputLock);
            debugOutput += text;
        });
        FreshSectionTest::SetUp();
    }
    void TearDown() override
    {
        FreshSectionTest::TearDown();
        os::SetDebugSink(previousSink);
    }
    std::string DebugOutput()
    {
        std::lock_guard<std::mutex> guard(outputLock);
        return debugOutput;
    }

    os::DebugSink previousSink;
    std::mutex outputLock;
    std::string debugOutput;
};

TEST_F(BlockedUserFolderTest, TheStatusBarAndStandardErrorSayWhyNothingIsRecordedOrLogged)
{
    const std::string why = Home() + "/Kelvra is a file, not a folder";
    const std::string note = "No message log is written: " + why;
    // The first line of the log, written at the start, finds the folder
    // blocked; the note in the status bar gives way to later texts.
    ASSERT_TRUE(Until([&] { return testsupport::CountOccurrences(DebugOutput(), note + "\n") == 1; }, 30000))
        << DebugOutput();

    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    dlg->RouteCommand(IDC_RECORD);
    EXPECT_EQ(StatusText().toStdString(), "Saving File/Directory is not valid, or in use! (" + why + ")");
    EXPECT_EQ(Inside().controls.recordFileEdit->GetBkColor(), house::kRejectedBk);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    // Its refusal cannot be logged either; the reason is not said again.
    EXPECT_EQ(CLoggingThread::GetInstance().SendToThread(kSync, 0, 0), -1);
    EXPECT_EQ(testsupport::CountOccurrences(DebugOutput(), note + "\n"), 1) << DebugOutput();
    EXPECT_TRUE(fs::is_regular_file(Home() + "/Kelvra"));
}

// A start refused for a record folder that does not exist is logged all the
// same: the log's folder is missing too, and the line goes to the user's
// folder, while the status bar keeps the refusal.
class MissingRecordFolderTest : public RecordFileNameTest {
protected:
    MissingRecordFolderTest() { reportsReachTheProgram = true; }
};

TEST_F(MissingRecordFolderTest, ARefusedStartIsLoggedInTheUserFolder)
{
    // What the window reported at its start is shown first.
    const auto shown = [&] {
        ASSERT_TRUE(Until([&] { return dlg->Port()->Pending() == 0; }));
        QCoreApplication::processEvents();
    };
    shown();
    const std::string missing = Home() + "/nodir/x";
    Type(missing);
    ASSERT_EQ(GetSettingsStore().GetRecordFile(), missing);
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    dlg->RouteCommand(IDC_RECORD);
    const std::string refusal =
        "Saving File/Directory is not valid, or in use! (" + missing + ": " + std::strerror(ENOENT) + ")";
    EXPECT_EQ(StatusText().toStdString(), refusal);
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);
    EXPECT_TRUE(Until([&] { return Log().find(" ALAR : " + refusal + "\r\n") != std::string::npos; }, 30000)) << Log();
    EXPECT_EQ(testsupport::CountOccurrences(Log(), "The message log is written to " + UserFolder() +
                                                       "KelvraLog.txt: " + Home() +
                                                       "/nodir/KelvraLog.txt is not used (its folder does not exist)"),
              1)
        << Log();
    // Nothing the log says of itself pushes the refusal out of the status bar.
    EXPECT_EQ(CLoggingThread::GetInstance().SendToThread(kSync, 0, 0), -1);
    shown();
    EXPECT_EQ(StatusText().toStdString(), refusal);

    // A good record file again: the log is back in its folder.
    Type(dir.file("good"));
    RecordInto(dir.file("good.ts"));
    EXPECT_TRUE(Until([&] {
        return testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt")).find("File created: " + dir.file("good.ts")) !=
               std::string::npos;
    }));
    EXPECT_EQ(testsupport::CountOccurrences(Log(), refusal), 1) << Log();
}

// A record file whose folder's name holds a line break (a%0Ab in the
// profile): its log lines and the window's texts show the break written out.
class LineBreakInTheNameTest : public RecordFileNameTest {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.file("x\ny"));
        RecordFileNameTest::SetUp();
    }
    std::string ProfileText() const override
    {
        return "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n[" + PortKey() +
               "]\nRecord File=s:" + dir.file("x%0Ay/rec") + "\n";
    }
};

TEST_F(LineBreakInTheNameTest, ItsLogLinesAndStatusTextsShowTheBreakWrittenOut)
{
    ASSERT_EQ(GetSettingsStore().GetRecordFile(), dir.file("x\ny/rec"));
    RecordInto(dir.file("x\ny/rec.ts"));
    const std::string log = dir.file("x\ny/KelvraLog.txt");
    const std::string created = " INFO : File created: " + dir.file("x") + "\\ny/rec.ts\r\n";
    EXPECT_TRUE(Until([&] { return testsupport::ReadUtf16LeFile(log).find(created) != std::string::npos; }, 30000))
        << testsupport::ReadUtf16LeFile(log);
    EXPECT_EQ(testsupport::ReadUtf16LeFile(log).find("\ny/rec"), std::string::npos);

    // The target cannot be written: a folder of the record file's name.
    fs::create_directory(dir.file("x\ny/rec"));
    dlg->RouteCommand(IDC_RECORD);
    EXPECT_EQ(StatusText().toStdString(), "Saving File/Directory is not valid, or in use! (" + dir.file("x") +
                                              "\\ny/rec: " + std::strerror(EISDIR) + ")");
}
