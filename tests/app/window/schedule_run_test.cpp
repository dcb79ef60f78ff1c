// Schedules through the real window and engine: entered in the schedule
// editor, started by the scheduler at their time into their target, ended
// at their stop, with the files checked. The window's clock is set by the
// test; timers 3 and 1 run as the program runs them.
#include "support/WindowFixture.h"

#include "common/Tools.h"

#include "KelvraDlgIds.h"
#include "common/ChildProcess.h"
#include "common/FakeClock.h"
#include "common/Files.h"
#include "core/KelvraApp.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/receivers/DabServiceEntry.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/profile/ProfileStore.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzHwFuncDesc.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

void Click(CEditScheduleDlg& e, int id) { e.Item<QAbstractButton>(id)->click(); }

void SetTimes(CEditScheduleDlg& e, QTime start, QTime stop)
{
    e.Item<QDateTimeEdit>(IDC_SCHED_START_TIME)->setTime(start);
    e.Item<QDateTimeEdit>(IDC_SCHED_STOP_TIME)->setTime(stop);
}

} // namespace

class ScheduleRunTest : public WindowFixture {
protected:
    ScheduleRunTest()
    {
        clock.Set(testsupport::UtcSeconds(2026, 12, 18, 11, 58, 0)); // a Friday
        windowClock = &clock;
    }

    void At(int y, int mo, int d, int h, int mi, int s) { clock.Set(testsupport::UtcSeconds(y, mo, d, h, mi, s)); }

    // Tools > Schedule with the editor filled by fill, then left as the
    // operator leaves it.
    void ThroughEditor(const std::function<void(CEditScheduleDlg&)>& fill)
    {
        bool seen = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* editor = dynamic_cast<CEditScheduleDlg*>(QApplication::activeModalWidget());
            if (editor == nullptr)
                return;
            poll.stop();
            seen = true;
            fill(*editor);
            editor->EndDialog(ui::IDCANCEL);
        });
        poll.start();
        ASSERT_TRUE(dlg->RouteCommand(ID_TOOLS_SCHEDULE));
        ASSERT_TRUE(seen);
    }

    std::string Target() const { return dir.file("sched"); }
    static std::string Stored(int n) { return ProfileSection::ReadScheduleEntry(n); }
    static AppState State() { return GetKelvraApp().appState.load(); }

    // The files of series into Target(), in the order they were written
    // (each run numbers its files from 1; the writer names the first file
    // by its own clock, not the window's).
    std::vector<std::string> SeriesFiles() const
    {
        std::vector<std::string> files = testsupport::SeriesFilesIn(dir.path(), "sched");
        std::error_code ec;
        std::stable_sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
            return fs::last_write_time(a, ec) < fs::last_write_time(b, ec);
        });
        return files;
    }

    static bool HasData(const std::string& file, std::uintmax_t bytes = 64u << 10)
    {
        std::error_code ec;
        return fs::file_size(file, ec) >= bytes && !ec;
    }

    // Records a one-file run that the scheduler started at h:m:s for
    // seconds: waits for data, then lets the clock reach the stop.
    void RunOneFile(const std::string& file, int y, int mo, int d, int h, int mi, int s, int seconds)
    {
        ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
        ASSERT_TRUE(Until([&] { return HasData(file); }, 30000));
        // One second before the stop it still records.
        clock.ElapseTo(testsupport::UtcSeconds(y, mo, d, h, mi, s) + seconds - 1);
        const auto before = fs::file_size(file);
        ASSERT_TRUE(Until([&] { return HasData(file, before + (64u << 10)); }, 30000));
        EXPECT_EQ(State(), APP_RECORDING);
        clock.ElapseTo(testsupport::UtcSeconds(y, mo, d, h, mi, s) + seconds);
        ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
        ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    }

    // Records a series that the scheduler started at startUtc: each file
    // gets data, then the clock moves to its end; the last one ends the run.
    void RunSeries(std::int64_t startUtc, int files, int secondsPerFile, std::size_t filesBefore = 0)
    {
        ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
        for (int k = 1; k <= files; ++k) {
            ASSERT_TRUE(Until([&] { return SeriesFiles().size() == filesBefore + k; }, 30000)) << k;
            ASSERT_TRUE(Until([&] { return HasData(SeriesFiles().back()); }, 30000)) << k;
            ASSERT_EQ(State(), APP_RECORDING) << k;
            clock.ElapseTo(startUtc + k * secondsPerFile);
        }
        ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000))
            << "files " << SeriesFiles().size() << ", index " << GetSettingsStore().GetFileIndex();
        ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    }

    // Each file intact, and the files of one run intact as one stream.
    void ExpectIntactSeries(const std::vector<std::string>& files)
    {
        const std::string joined = dir.file("joined.ts");
        {
            std::ofstream out(joined, std::ios::binary);
            for (const std::string& f : files) {
                const std::string report = testsupport::VerifyReport(f);
                EXPECT_TRUE(report.find("result: intact") != std::string::npos) << f << "\n" << report;
                std::ifstream in(f, std::ios::binary);
                out << in.rdbuf();
            }
        }
        const std::string report = testsupport::VerifyReport(joined);
        EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
        fs::remove(joined);
    }

    testsupport::FakeClock clock;
};

TEST_F(ScheduleRunTest, AOneShotFromTheEditorRecordsOneFileFromItsStartToItsStop)
{
    ThroughEditor([&](CEditScheduleDlg& e) {
        e.Item<QDateTimeEdit>(IDC_SCHED_DATE)->setDate(QDate(2026, 12, 18));
        SetTimes(e, QTime(12, 0, 0), QTime(12, 0, 3));
        e.SetDlgItemText(IDC_SCHED_PATH, QString::fromStdString(Target()));
        Click(e, IDC_SCHED_ADD);
    });
    ASSERT_EQ(Stored(1), "1|1148|2026|12|18|12|0|0|3|12|0|3|0|0|" + Target() + "|0");
    EXPECT_EQ(StatusText(), "Warning: Schedule control not activated");

    dlg->RouteCommand(IDC_SCHEDULE);
    EXPECT_TRUE(Inside().scheduleMode);
    EXPECT_EQ(StatusText(), "Schedule Mode activated.  Next schedule : 2026/12/18 at 12:00:00");
    EXPECT_EQ(ProfileSection::ReadInt("Shedule Status"), 1);

    // Timer 7 in the last five minutes: the folder is tested and the time shown.
    dlg->OnTimer(7);
    EXPECT_EQ(StatusText(), "Next schedule : 12:00:00");
    EXPECT_FALSE(fs::exists(Target() + "__temp.txt"));

    At(2026, 12, 18, 11, 59, 59);
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);

    At(2026, 12, 18, 12, 0, 0);
    ASSERT_TRUE(Until([&] { return State() != APP_READY; }));
    // Started: the run flag is set, the target is the record file for now.
    EXPECT_EQ(Stored(1).back(), '1');
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), Target() + "_20261218_120000");
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + Target() + "_20261218_120000.ts");
    const std::string file = Target() + "_20261218_120000.ts";
    RunOneFile(file, 2026, 12, 18, 12, 0, 0, 3);

    // Ended at its stop: the flag is back, so is the record file, and the
    // field shows it: leaving the field keeps it.
    EXPECT_EQ(Stored(1).back(), '0');
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + RecordFile());
    dlg->OnKillfocusRecordFile();
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    EXPECT_TRUE(SeriesFiles().empty());
    const std::string report = testsupport::VerifyReport(file);
    EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
    // The options stay as the schedule set them.
    EXPECT_EQ(GetSettingsStore().GetRecordMode(), IDC_MODE_DURATION);
    EXPECT_EQ(GetSettingsStore().GetRecordOption(), IDC_OPTION_SINGLE);
    EXPECT_EQ(Inside().fileDurationSec, 3u);

    // A one-shot is over once it ran.
    At(2026, 12, 18, 12, 0, 2);
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);
}

TEST_F(ScheduleRunTest, AScheduleOfSeveralFilesWritesFilesOfItsSecondsAndEndsAfterTheLast)
{
    ThroughEditor([&](CEditScheduleDlg& e) {
        e.Item<QDateTimeEdit>(IDC_SCHED_DATE)->setDate(QDate(2026, 12, 18));
        SetTimes(e, QTime(12, 0, 0), QTime(12, 0, 3));
        Click(e, IDC_SCHED_MULTIPLE_FILES);
        e.SetDlgItemText(IDC_SCHED_SECONDS, QStringLiteral("1"));
        e.SetDlgItemText(IDC_SCHED_PATH, QString::fromStdString(Target()));
        Click(e, IDC_SCHED_ADD);
    });
    ASSERT_EQ(Stored(1), "1|1148|2026|12|18|12|0|0|3|12|0|3|0|1|" + Target() + "|0");
    dlg->RouteCommand(IDC_SCHEDULE);

    At(2026, 12, 18, 12, 0, 0);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    EXPECT_EQ(Stored(1).back(), '1');
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), Target());
    EXPECT_EQ(GetSettingsStore().GetMaxFiles(), 3);
    EXPECT_EQ(GetSettingsStore().GetDeletionMethod(), 1045);
    // Each second of the clock closes a file; the third ends the run.
    RunSeries(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 0), 3, 1);
    EXPECT_EQ(Stored(1).back(), '0');
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());

    const std::vector<std::string> files = SeriesFiles();
    ASSERT_EQ(files.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].substr(files[i].size() - 8), "0000" + std::to_string(i + 1) + ".ts");
    ExpectIntactSeries(files);
}

TEST_F(ScheduleRunTest, AWeeklyScheduleRunsOnItsDayAndAgainAWeekLater)
{
    At(2026, 12, 17, 11, 58, 0); // Thursday
    dlg->RouteCommand(IDC_SCHEDULE);
    ThroughEditor([&](CEditScheduleDlg& e) {
        Click(e, IDC_SCHED_WEEKLY);
        Click(e, IDC_SCHED_FRI);
        SetTimes(e, QTime(12, 0, 0), QTime(12, 0, 2));
        Click(e, IDC_SCHED_MULTIPLE_FILES);
        e.SetDlgItemText(IDC_SCHED_SECONDS, QStringLiteral("1"));
        e.SetDlgItemText(IDC_SCHED_PATH, QString::fromStdString(Target()));
        Click(e, IDC_SCHED_ADD);
    });
    ASSERT_EQ(Stored(1), "1|1149|16|0|0|12|0|0|2|12|0|2|0|1|" + Target() + "|0");
    EXPECT_EQ(StatusText(), "Next schedule : Friday at 12:00:00");

    // Not on a Thursday.
    At(2026, 12, 17, 12, 0, 0);
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);

    for (int week = 0; week < 2; ++week) {
        const std::int64_t start = testsupport::UtcSeconds(2026, 12, 18 + 7 * week, 12, 0, 0);
        clock.Set(start);
        RunSeries(start, 2, 1, 2 * week);
        EXPECT_EQ(Stored(1).back(), '0') << week;
        // Each run has its two files, numbered from 1 under its own time;
        // the files of the week before stay.
        const std::vector<std::string> files = SeriesFiles();
        ASSERT_EQ(files.size(), 2u * (week + 1));
        EXPECT_EQ(files[files.size() - 2].substr(files.back().size() - 8), "00001.ts");
        EXPECT_EQ(files.back(), Target() + "_" + std::to_string(20261218 + 7 * week) + "_120001_00002.ts");
        ExpectIntactSeries({files.end() - 2, files.end()});
        // The writer names a run's first file by the real clock: the next
        // week's is named in a second of its own (a taken name would move
        // its index on).
        const std::time_t ended = std::time(nullptr);
        ASSERT_TRUE(Until([&] { return std::time(nullptr) > ended; }));
    }
}

TEST_F(ScheduleRunTest, AScheduleEveryTwoDaysRunsOnItsDaysOnly)
{
    ThroughEditor([&](CEditScheduleDlg& e) {
        Click(e, IDC_SCHED_PERIODIC);
        e.SetDlgItemText(IDC_SCHED_EVERY_DAYS, QStringLiteral("2"));
        e.Item<QDateTimeEdit>(IDC_SCHED_FIRST_DATE)->setDate(QDate(2026, 12, 18));
        SetTimes(e, QTime(12, 0, 0), QTime(12, 0, 2));
        e.SetDlgItemText(IDC_SCHED_PATH, QString::fromStdString(Target()));
        Click(e, IDC_SCHED_ADD);
    });
    ASSERT_EQ(Stored(1), "1|1150|2026|12|18|12|0|0|2|12|0|2|172800|0|" + Target() + "|0");
    dlg->RouteCommand(IDC_SCHEDULE);
    EXPECT_EQ(StatusText(), "Schedule Mode activated.  Next schedule : 2026/12/18 at 12:00:00");

    At(2026, 12, 18, 12, 0, 0);
    RunOneFile(Target() + "_20261218_120000.ts", 2026, 12, 18, 12, 0, 0, 2);
    EXPECT_EQ(Stored(1).back(), '0');

    At(2026, 12, 19, 12, 0, 0);
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);

    At(2026, 12, 20, 12, 0, 0);
    RunOneFile(Target() + "_20261220_120000.ts", 2026, 12, 20, 12, 0, 0, 2);
    EXPECT_EQ(Stored(1).back(), '0');
    for (const char* day : {"20261218", "20261220"}) {
        const std::string report = testsupport::VerifyReport(Target() + "_" + day + "_120000.ts");
        EXPECT_TRUE(testsupport::ReportsIntact(report)) << day << "\n" << report;
    }
}

TEST_F(ScheduleRunTest, ATargetThatCannotBeWrittenIsReportedAndItsRefusedStartEndsTheRun)
{
    // Stored by another path than the editor: timer 7 reloads the table.
    const std::string target = dir.file("missing/sched");
    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|12|0|0|3|12|0|3|0|0|" + target + "|0"));
    dlg->RouteCommand(IDC_SCHEDULE);
    EXPECT_EQ(StatusText(), "Schedule Mode activated.  Next schedule : 2026/12/18 at 12:00:00");
    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(2, "2|1148|2026|12|18|11|59|0|3|11|59|3|0|0|" + target + "|0"));
    dlg->OnTimer(7);
    const std::string failed = "Failed to access '" + target + "__temp.txt' for the closest schedule";
    EXPECT_EQ(StatusText().toStdString(), failed);
    EXPECT_EQ(Reported(LOG_ALARM, failed), 1);
    ASSERT_TRUE(ProfileSection::DeleteScheduleEntry(2));

    // The start checks refuse the folder: the record file is put back and
    // the run flag cleared; the refusal is not repeated in the same window.
    At(2026, 12, 18, 12, 0, 0);
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);
    EXPECT_EQ(Stored(1).back(), '0');
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), RecordFile());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + RecordFile());
    const std::size_t reported = reports.size();
    At(2026, 12, 18, 12, 0, 1);
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);
    EXPECT_EQ(reports.size(), reported);
}

TEST_F(ScheduleRunTest, EveryRunIntoADottedTargetWritesAFileOfItsOwn)
{
    struct Case {
        std::string path; // as a list file or a manager stores it
        std::string name; // of the files, before the time stamp
    };
    const Case cases[] = {{dir.file("sched.ts"), dir.file("sched")}, {dir.file("news.bbc"), dir.file("news.bbc")}};
    dlg->RouteCommand(IDC_SCHEDULE);
    int day = 18;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(ProfileSection::WriteScheduleEntry(1, "1|1150|2026|12|" + std::to_string(day) +
                                                              "|12|0|0|2|12|0|2|86400|0|" + c.path + "|0"));
        for (int run = 0; run < 2; ++run, ++day) {
            At(2026, 12, day, 12, 0, 0);
            const std::string file = c.name + "_202612" + std::to_string(day) + "_120000.ts";
            RunOneFile(file, 2026, 12, day, 12, 0, 0, 2);
            const std::string report = testsupport::VerifyReport(file);
            EXPECT_TRUE(testsupport::ReportsIntact(report)) << file << "\n" << report;
        }
    }
    EXPECT_FALSE(fs::exists(dir.file("sched.ts")));
    EXPECT_FALSE(fs::exists(dir.file("news.ts")));
    EXPECT_FALSE(fs::exists(dir.file("news.bbc.ts")));
}

TEST_F(ScheduleRunTest, TheEditorOffersTheRecordFileWithoutTheExtensionTheFieldShows)
{
    boxes.fileAnswers.push_back({QString::fromStdString(dir.file("show"))});
    ASSERT_TRUE(dlg->RouteCommand(ID_FILE_SAVE_AS));
    ASSERT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + dir.file("show") + ".ts");
    ThroughEditor([&](CEditScheduleDlg& e) {
        EXPECT_EQ(e.GetDlgItemText(IDC_SCHED_PATH).toStdString(), dir.file("show"));
        e.Item<QDateTimeEdit>(IDC_SCHED_DATE)->setDate(QDate(2026, 12, 18));
        SetTimes(e, QTime(12, 0, 0), QTime(12, 0, 2));
        Click(e, IDC_SCHED_ADD);
    });
    dlg->RouteCommand(IDC_SCHEDULE);
    At(2026, 12, 18, 12, 0, 0);
    RunOneFile(dir.file("show_20261218_120000.ts"), 2026, 12, 18, 12, 0, 0, 2);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), dir.file("show"));
}

struct ExtensionCase {
    const char* name;
    const char* port;
    const char* lines;
    std::function<void(CKelvraDlg&)> setUp; // the input whose files get the extension
    const char* extension;
    bool checkable = true; // the simulator's checker knows its content
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

// The inputs whose extension differs from the one Save As gives a bare name.
const ExtensionCase kExtensionCases[] = {
    {"L3", "4702137000_01", "",
     [](CKelvraDlg& d) {
         const int index = d.ComboFindStringExact(IDC_MODULATION, QStringLiteral("L.3 Full"));
         ASSERT_GE(index, 0);
         d.ComboSetCurSel(IDC_MODULATION, index);
         d.OnSelchangeModulation();
         ASSERT_TRUE(GetSettingsStore().GetL3Mode());
     },
     ".l3"},
    {"DabMpegAudio", "4702138000_04", "Frequency=i:223936\n",
     [](CKelvraDlg& d) {
         const std::vector<DabServiceEntry>& services = testsupport::WindowInside(d).dabServices;
         ASSERT_TRUE(testsupport::WaitHandlingEvents([&] { return !services.empty(); }));
         const auto mpeg = std::find_if(services.begin(), services.end(),
                                        [](const DabServiceEntry& e) { return e.kind == DAB_KIND_MPEG; });
         ASSERT_NE(mpeg, services.end());
         d.ComboSetCurSel(IDC_MODULATION_OPTION, static_cast<int>(mpeg - services.begin()) + 1);
         d.OnSelchangeModulationOption();
         ASSERT_EQ(GetSettingsStore().GetDabFormat(), DAB_KIND_MPEG);
     },
     ".m2a", false},
};

class ScheduleExtensionTest : public ScheduleRunTest, public testing::WithParamInterface<ExtensionCase> {
protected:
    std::string PortKey() const override { return GetParam().port; }
    std::string PortSectionLines() const override { return GetParam().lines; }
};

TEST_P(ScheduleExtensionTest, TheFieldShowsTheFileTheWriterMakes)
{
    GetParam().setUp(*dlg);
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|12|0|0|2|12|0|2|0|0|" + Target() + "|0"));
    dlg->RouteCommand(IDC_SCHEDULE);
    At(2026, 12, 18, 12, 0, 0);
    ASSERT_TRUE(Until([&] { return State() != APP_READY; }));
    const std::string file = Target() + "_20261218_120000" + GetParam().extension;
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + file);
    RunOneFile(file, 2026, 12, 18, 12, 0, 0, 2);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + RecordFile());
    if (GetParam().checkable) {
        const std::string report = testsupport::VerifyReport(file);
        EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, ScheduleExtensionTest, testing::ValuesIn(kExtensionCases),
                         [](const testing::TestParamInfo<ExtensionCase>& i) { return std::string(i.param.name); });

struct TakenNameCase {
    const char* what;
    bool link; // a link to someone else's file, else an earlier file
};

void PrintTo(const TakenNameCase& c, std::ostream* os) { *os << c.what; }

class ScheduleTakenNameTest : public ScheduleRunTest, public testing::WithParamInterface<TakenNameCase> {};

// The time-stamped name of a one-file run is taken: the run records into
// the first free name numbered after it, and what is there stays as it was.
TEST_P(ScheduleTakenNameTest, AOneFileRunRecordsIntoTheNextFreeName)
{
    const std::string file = Target() + "_20261218_120000.ts";
    if (GetParam().link) {
        testsupport::WriteFile(dir.file("victim"), "precious");
        fs::create_symlink(dir.file("victim"), file);
    } else {
        testsupport::WriteFile(file, "precious");
    }
    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|12|0|0|3|12|0|3|0|0|" + Target() + "|0"));
    dlg->RouteCommand(IDC_SCHEDULE);

    At(2026, 12, 18, 12, 0, 0);
    const std::string numbered = Target() + "_20261218_120000_2.ts";
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    // The field and the log name the file being recorded.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).toStdString(), " " + numbered);
    EXPECT_TRUE(Until([&] {
        return testsupport::ReadUtf16LeFile(dir.file("KelvraLog.txt"))
                   .find("INFO : File created: " + numbered + "\r\n") != std::string::npos;
    }));
    RunOneFile(numbered, 2026, 12, 18, 12, 0, 0, 3);
    EXPECT_EQ(Stored(1).back(), '0');
    const std::string report = testsupport::VerifyReport(numbered);
    EXPECT_TRUE(testsupport::ReportsIntact(report)) << report;
    EXPECT_EQ(testsupport::ReadFile(GetParam().link ? dir.file("victim") : file), "precious");
    EXPECT_EQ(fs::is_symlink(file), GetParam().link);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScheduleTakenNameTest,
                         testing::Values(TakenNameCase{"AnEarlierFile", false}, TakenNameCase{"APlantedLink", true}),
                         [](const testing::TestParamInfo<TakenNameCase>& i) { return std::string(i.param.what); });

namespace {

// The folder of the restart test, handed to its first run.
constexpr const char* kFirstRunDir = "KELVRA_SCHEDULE_FIRST_RUN";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The daily series of 2 s files from 12:00:00 to 12:00:14 into dir/sched,
// for the port section named port.
std::string DailySeries(const std::string& port, const std::string& dir, char runFlag)
{
    return "Shedule Status=i:1\nEnable Schedule Resume=i:1\n[" + port +
           "\\Schedule Data]\n1=s:1|1150|2026|12|18|12|0|0|14|12|0|14|86400|2|" + dir + "/sched|" + runFlag + "\n";
}

} // namespace

// The profile as a program leaves it that ended while a daily series of
// 2 s files from 12:00:00 to 12:00:14 was running: the run flag is still
// set and two files of the series are in the folder.
class ScheduleResumeTest : public ScheduleRunTest {
protected:
    ScheduleResumeTest()
    {
        clock.Set(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 7));
        for (const char* name : {"sched_20261218_120000_00001.ts", "sched_20261218_120002_00002.ts"})
            std::ofstream(dir.file(name)) << "earlier run";
    }
    std::string PortSectionLines() const override { return DailySeries(PortKey(), dir.path(), '1'); }
};

TEST_F(ScheduleResumeTest, AfterARestartARunningSeriesGoesOnFromItsNextFile)
{
    // At start nothing runs: the flag is cleared, and the rest of the run
    // from the next file boundary is stored as a one-shot.
    EXPECT_TRUE(Inside().scheduleMode);
    EXPECT_EQ(Stored(1).back(), '0');
    EXPECT_EQ(Inside().resumeEntryIndex, 2);
    EXPECT_EQ(Stored(2), "2|1148|2026|12|18|12|0|8|6|12|0|14|0|2|" + Target() + "|0");
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);

    const std::int64_t resume = testsupport::UtcSeconds(2026, 12, 18, 12, 0, 8);
    clock.Set(resume);
    RunSeries(resume, 3, 2, 2);
    EXPECT_EQ(Stored(2).back(), '0');
    // The rest of the run is a series of its own, numbered from 1.
    const std::vector<std::string> files = SeriesFiles();
    ASSERT_EQ(files.size(), 5u);
    for (std::size_t i = 2; i < files.size(); ++i)
        EXPECT_EQ(files[i].substr(files[i].size() - 8), "0000" + std::to_string(i - 1) + ".ts");
    ExpectIntactSeries({files.begin() + 2, files.end()});
}

// The first run of the program for the restart test, in a process of its
// own: the series starts, and the program ends during its second file. It
// leaves the profile beside the files for the second run.
class ScheduleFirstRun : public WindowFixture {
protected:
    ScheduleFirstRun()
    {
        clock.Set(testsupport::UtcSeconds(2026, 12, 18, 11, 59, 58));
        windowClock = &clock;
        const char* folder = std::getenv(kFirstRunDir);
        shared = folder ? folder : "";
    }
    void SetUp() override
    {
        if (shared.empty())
            GTEST_SKIP() << "only as the first run of the restart test";
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        // As the program ends: the engine stops, the window goes.
        WindowFixture::TearDown();
        if (shared.empty())
            return;
        std::string profile = ReadText(dir.file("profile.conf"));
        for (std::size_t at = 0; (at = profile.find(dir.path(), at)) != std::string::npos; at += shared.size())
            profile.replace(at, dir.path().size(), shared);
        std::ofstream(shared + "/first-run.conf") << profile;
    }
    std::string PortSectionLines() const override { return DailySeries(PortKey(), shared, '0'); }

    testsupport::FakeClock clock;
    std::string shared;
};

TEST_F(ScheduleFirstRun, RecordsIntoTheSeriesUntilTheProgramEnds)
{
    clock.Set(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 0));
    ASSERT_TRUE(Until([&] { return GetKelvraApp().appState.load() == APP_RECORDING; }));
    ASSERT_EQ(ProfileSection::ReadScheduleEntry(1).back(), '1');
    const auto files = [&] { return testsupport::SeriesFilesIn(shared, "sched"); };
    ASSERT_TRUE(Until([&] { return files().size() == 1 && fs::file_size(files()[0]) >= (64u << 10); }, 30000));
    clock.ElapseTo(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 2));
    ASSERT_TRUE(Until([&] { return files().size() == 2 && fs::file_size(files()[1]) >= (64u << 10); }, 30000));
    clock.ElapseTo(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 3));
}

// The second run, on what the first left: the series goes on from the next
// file boundary after the program started again.
class ScheduleRestartTest : public ScheduleRunTest {
protected:
    ScheduleRestartTest()
    {
        ::setenv(kFirstRunDir, dir.path().c_str(), 1);
        firstRun =
            testsupport::RunCommand({fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=ScheduleFirstRun.*"},
                                    std::chrono::seconds(120));
        ::unsetenv(kFirstRunDir);
        firstRunEnded = std::time(nullptr);
        clock.Set(testsupport::UtcSeconds(2026, 12, 18, 12, 0, 7));
    }
    std::string ProfileText() const override { return ReadText(dir.file("first-run.conf")); }

    testsupport::CommandResult firstRun;
    std::time_t firstRunEnded = 0;
};

TEST_F(ScheduleRestartTest, ASeriesRunningWhenTheProgramEndedGoesOnAfterARestart)
{
    ASSERT_EQ(firstRun.exitCode, 0) << firstRun.output;
    ASSERT_NE(firstRun.output.find("[  PASSED  ] 1 test"), std::string::npos) << firstRun.output;
    // The first run left its flag set and two files.
    ASSERT_NE(ReadText(dir.file("first-run.conf")).find("|" + Target() + "|1\n"), std::string::npos);
    const std::vector<std::string> before = SeriesFiles();
    ASSERT_EQ(before.size(), 2u);
    ExpectIntactSeries(before);

    // At start nothing runs yet: the flag is cleared, and the rest of the
    // run from the next file boundary is stored as a one-shot.
    EXPECT_EQ(Stored(1).back(), '0');
    EXPECT_EQ(Inside().resumeEntryIndex, 2);
    EXPECT_EQ(Stored(2), "2|1148|2026|12|18|12|0|8|6|12|0|14|0|2|" + Target() + "|0");
    dlg->OnTimer(3);
    EXPECT_EQ(State(), APP_READY);

    // The writer names a run's first file by the real clock: this run's is
    // named in a second of its own (a taken name would move its index on).
    ASSERT_TRUE(Until([&] { return std::time(nullptr) > firstRunEnded; }));
    const std::int64_t resume = testsupport::UtcSeconds(2026, 12, 18, 12, 0, 8);
    clock.Set(resume);
    RunSeries(resume, 3, 2, 2);
    EXPECT_EQ(Stored(2).back(), '0');
    // The rest of the run is a series of its own, numbered from 1.
    const std::vector<std::string> files = SeriesFiles();
    ASSERT_EQ(files.size(), 5u);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].substr(files[i].size() - 8), "0000" + std::to_string(i < 2 ? i + 1 : i - 1) + ".ts");
    ExpectIntactSeries({files.begin() + 2, files.end()});
}

// Schedules of the older stored form in the port's section at start.
class ScheduleLegacyTest : public ScheduleRunTest {
protected:
    std::string PortSectionLines() const override
    {
        return "Recording Schedule1=s:1,1148,2026,12,18,12,0,0,3,12,0,3,0,0\nRecording Schedule Path 1=s:" + Target() +
               "\nRecording Schedule3=s:3,1148,2026,12,19,8,0,0,60,8,1,0,0,0\nRecording Schedule Path 3=s:/x\n[" +
               PortKey() + "\\Schedule Data]\n3=s:3|1149|1|0|0|7|0|0|60|7|1|0|0|0|/kept|0\n";
    }
};

TEST_F(ScheduleLegacyTest, TheOlderFormBecomesEntriesOfTheSectionAtLoad)
{
    EXPECT_EQ(Stored(1), "1|1148|2026|12|18|12|0|0|3|12|0|3|0|0|" + Target() + "|0");
    // A value in use is kept; the older values are gone either way.
    EXPECT_EQ(Stored(3), "3|1149|1|0|0|7|0|0|60|7|1|0|0|0|/kept|0");
    for (const char* name :
         {"Recording Schedule1", "Recording Schedule Path 1", "Recording Schedule3", "Recording Schedule Path 3"})
        EXPECT_EQ(ProfileSection::ReadString(name), "") << name;
    // The table holds it: it is the closest schedule.
    EXPECT_EQ(dlg->FindClosestSchedule(), 1);
}

constexpr const char* kIndexValue = "File index controlled by application";

// A profile whose writes of the file index from threads other than the
// window's wait until they are let go, as a busy disk holds the writer's.
class HeldIndexProfile : public ProfileStore {
public:
    explicit HeldIndexProfile(std::shared_ptr<ProfileStore> store) : inner(std::move(store)) {}
    std::optional<std::int32_t> ReadInt(const std::string& section, const std::string& name) override
    {
        return inner->ReadInt(section, name);
    }
    std::optional<std::string> ReadString(const std::string& section, const std::string& name) override
    {
        return inner->ReadString(section, name);
    }
    bool WriteInt(const std::string& section, const std::string& name, std::int32_t value) override
    {
        if (name == kIndexValue && std::this_thread::get_id() != window) {
            std::unique_lock guard(lock);
            opened.wait(guard, [this] { return open; });
        }
        return inner->WriteInt(section, name, value);
    }
    bool WriteString(const std::string& section, const std::string& name, const std::string& value) override
    {
        return inner->WriteString(section, name, value);
    }
    bool DeleteValue(const std::string& section, const std::string& name) override
    {
        return inner->DeleteValue(section, name);
    }
    void BeginBatch() override { inner->BeginBatch(); }
    void EndBatch() override { inner->EndBatch(); }
    void Open()
    {
        std::lock_guard guard(lock);
        open = true;
        opened.notify_all();
    }

private:
    std::shared_ptr<ProfileStore> inner;
    const std::thread::id window = std::this_thread::get_id();
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
};

class ScheduleHeldIndexTest : public ScheduleRunTest {
protected:
    std::string PortSectionLines() const override { return std::string(kIndexValue) + "=i:1\n"; }
};

// A schedule of several files falls due while a recording runs and starts
// right after its Stop, whose next index the writer still holds back: the
// series is numbered from 1 all the same and gets its files.
TEST_F(ScheduleHeldIndexTest, ASeriesStartedRightAfterAStopGetsItsFiles)
{
    const auto held = std::make_shared<HeldIndexProfile>(ProfileSection::Store());
    ProfileSection::InstallStore(held);
    struct LetGo {
        HeldIndexProfile& store;
        ~LetGo() { store.Open(); }
    } letGo{*held};
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));

    ASSERT_TRUE(ProfileSection::WriteScheduleEntry(1, "1|1148|2026|12|18|12|0|0|3|12|0|3|0|1|" + Target() + "|0"));
    dlg->RouteCommand(IDC_SCHEDULE);
    const std::int64_t start = testsupport::UtcSeconds(2026, 12, 18, 12, 0, 0);
    clock.Set(start);
    RunSeries(start, 3, 1);
    const std::vector<std::string> files = SeriesFiles();
    ASSERT_EQ(files.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(files[i].substr(files[i].size() - 8), "0000" + std::to_string(i + 1) + ".ts");
}

// A manual series that a schedule would take over without stopping.
class ScheduleRestartWriterTest : public ScheduleRunTest {
protected:
    std::string PortSectionLines() const override
    {
        return "Record Mode=i:1040\nRecord Option (Single/Multi)=i:1042\nFile Deletion method=i:1045\n";
    }
};

TEST_F(ScheduleRestartWriterTest, TheRunningRecordingGoesOnInANewFile)
{
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    GetSettingsStore().SetRecordFile(Target());
    dlg->RestartWriterForSchedule();
    EXPECT_EQ(State(), APP_STARTING);
    ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }));
    ASSERT_TRUE(Until([&] { return SeriesFiles().size() == 1 && HasData(SeriesFiles()[0]); }, 30000));
    EXPECT_EQ(Inside().taskStartTime, static_cast<std::int64_t>(clock.TickMs() / 1000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
    ASSERT_TRUE(CFileManagementThread::GetInstance().WaitForQueuedJobs(std::chrono::seconds(60)));
    const std::string report = testsupport::VerifyReport(SeriesFiles()[0]);
    EXPECT_NE(report.find("result: intact"), std::string::npos) << report;
}

// Two ports with schedules: the program starts on the first; the second
// still holds a run flag that an earlier run of the program left there.
class ScheduleAdapterChangeTest : public ScheduleRunTest {
protected:
    static constexpr const char* kOtherPort = "4702145000_03";
    std::string PortSectionLines() const override
    {
        return "[" + PortKey() + "\\Schedule Data]\n1=s:1|1149|16|0|0|12|0|0|2|12|0|2|0|0|/first|0\n[" +
               std::string(kOtherPort) + "]\nRecord File=s:" + dir.file("other") + "\n[" + kOtherPort +
               "\\Schedule Data]\n1=s:1|1149|16|0|0|12|0|0|2|12|0|2|0|0|" + Target() + "|1\n";
    }
};

TEST_F(ScheduleAdapterChangeTest, ASchedulesFlagOfTheNewPortIsClearedAndItRunsOnItsDay)
{
    AdapterManager& manager = AdapterManager::GetInstance();
    int line = -1;
    for (int i = 0; i < manager.GetInputPortCount(); ++i) {
        VzHwFuncDesc d{};
        if (manager.GetInputPort(i, d) && AdapterManager::PortKey(d) == kOtherPort)
            line = i;
    }
    ASSERT_GE(line, 0);
    dlg->ComboSetCurSel(IDC_ADAPTER, line);
    ASSERT_TRUE(dlg->ChangeAdapter(line));
    ASSERT_EQ(ProfileSection::Get(), kOtherPort);
    EXPECT_EQ(Stored(1).back(), '0');

    dlg->RouteCommand(IDC_SCHEDULE);
    At(2026, 12, 18, 12, 0, 0);
    RunOneFile(Target() + "_20261218_120000.ts", 2026, 12, 18, 12, 0, 0, 2);
    EXPECT_EQ(Stored(1).back(), '0');
}
