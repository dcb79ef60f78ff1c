// Loop File, the erase controls and the size displays show the record mode
// and option in force after each way these change or are shown again: a
// known IP source loaded, another port chosen, and a recording ended and
// followed by a dialog of the Tools menu. In Manual Recording the whole
// option group stays disabled, whatever option the section holds.
#include "support/ModalDialogs.h"
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "dialogs/PIDFilteringDlg.h"
#include "dialogs/schedule/EditScheduleDlg.h"
#include "engine/settings/SettingsStore.h"

#include <array>
#include <string>

namespace {

using namespace testsupport;

// The first is the window's own port in the known-source cases, the second the port a port change
// selects; both must match the section headers written by PortSectionLines.
constexpr const char* kIpPort = "4702160000_04";
constexpr const char* kOtherPort = "4702145000_03";

// How the section under test comes into force: the first two ways switch to it from a contrasting
// section, while the recording ways hold it from the start.
enum class Way { KnownSource, PortChange, RecordingThenPidFiltering, RecordingThenSchedule };

// What the option group shows.
enum class Shown { Nothing, LoopFile, EraseByAge, EraseByCount };

struct OptionControlsCase {
    const char* name;
    Way way;
    int mode, option, deletion; // what the section brought in holds
    Shown shown;
};

void PrintTo(const OptionControlsCase& c, std::ostream* os) { *os << c.name; }

const OptionControlsCase kCases[] = {
    {"KnownSourceManualOneFile", Way::KnownSource, IDC_MODE_MANUAL, IDC_OPTION_SINGLE, DELETION_NONE, Shown::Nothing},
    {"KnownSourceManualSeries", Way::KnownSource, IDC_MODE_MANUAL, IDC_OPTION_MULTIPLE, DELETION_BY_COUNT,
     Shown::Nothing},
    {"PortManualOneFile", Way::PortChange, IDC_MODE_MANUAL, IDC_OPTION_SINGLE, DELETION_NONE, Shown::Nothing},
    {"PortManualSeriesByAge", Way::PortChange, IDC_MODE_MANUAL, IDC_OPTION_MULTIPLE, DELETION_BY_AGE, Shown::Nothing},
    {"PortDurationSeriesByCount", Way::PortChange, IDC_MODE_DURATION, IDC_OPTION_MULTIPLE, DELETION_BY_COUNT,
     Shown::EraseByCount},
    {"ManualOneFileThenPidFiltering", Way::RecordingThenPidFiltering, IDC_MODE_MANUAL, IDC_OPTION_SINGLE, DELETION_NONE,
     Shown::Nothing},
    {"ManualSeriesThenSchedule", Way::RecordingThenSchedule, IDC_MODE_MANUAL, IDC_OPTION_MULTIPLE, DELETION_NONE,
     Shown::Nothing},
    {"SizeSeriesByCountThenPidFiltering", Way::RecordingThenPidFiltering, IDC_MODE_SIZE, IDC_OPTION_MULTIPLE,
     DELETION_BY_COUNT, Shown::EraseByCount},
};

// Carries no section header, so the lines belong to whichever section precedes them, and ends with
// a newline so that another header can follow.
std::string RecordLines(int mode, int option, int deletion)
{
    return "Record Mode=i:" + std::to_string(mode) + "\nRecord Option (Single/Multi)=i:" + std::to_string(option) +
           "\nFile Deletion method=i:" + std::to_string(deletion) + "\nMaximum Number of files=i:3\nMax Size=i:1\n";
}

} // namespace

class RecordOptionControlsTest : public WindowFixture, public testing::WithParamInterface<OptionControlsCase> {
protected:
    std::string PortKey() const override { return GetParam().way == Way::KnownSource ? kIpPort : kPortSection; }
    std::string PortSectionLines() const override
    {
        const OptionControlsCase& c = GetParam();
        // For PortDurationSeriesByCount the section brought in is a Duration series, so `before`
        // is a single file in File Size: a window that kept its old controls would show Loop File
        // instead of the maximum number of files.
        const std::string brought = RecordLines(c.mode, c.option, c.deletion);
        // Before, the window shows the other option in File Size, with its
        // own controls on.
        const std::string before = c.option == IDC_OPTION_SINGLE
                                       ? RecordLines(IDC_MODE_SIZE, IDC_OPTION_MULTIPLE, DELETION_BY_AGE)
                                       : RecordLines(IDC_MODE_SIZE, IDC_OPTION_SINGLE, DELETION_NONE);
        switch (c.way) {
        case Way::KnownSource:
            // The header joins the port key with the address and port number the test types in
            // later, so the two must stay in step. The separate Record File lets the test see that
            // this section was loaded.
            return before + "[" + PortKey() + "_239.1.2.3:5000]\nRecord File=s:" + dir.file("source") + "\n" + brought;
        case Way::PortChange:
            return before + "[" + kOtherPort + "]\nRecord File=s:" + dir.file("other") + "\n" + brought;
        default:
            // No switch takes place here, so the port's own section holds the case's settings from
            // the start and `before` is left out.
            return brought;
        }
    }

    // Waits for the recording state before sending Stop, and for the ready state before returning,
    // so that the dialog opened next meets a finished run.
    void RecordAndStop()
    {
        CKelvraApp& app = GetKelvraApp();
        dlg->RouteCommand(IDC_RECORD);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; })) << StatusText().toStdString();
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    }
};

TEST_P(RecordOptionControlsTest, TheOptionGroupShowsTheModeAndOptionInForce)
{
    const OptionControlsCase& c = GetParam();
    switch (c.way) {
    case Way::KnownSource:
        for (int i = 0; i < 4; ++i)
            Inside().controls.ipAddress->Field(i)->setText(QString::number(std::array{239, 1, 2, 3}[size_t(i)]));
        dlg->SetDlgItemText(IDC_FREQUENCY, QStringLiteral("5000"));
        dlg->OnKillfocusIpAddress();
        ASSERT_EQ(GetSettingsStore().GetRecordFile(), dir.file("source"));
        break;
    case Way::PortChange:
        ASSERT_TRUE(SelectPort(kOtherPort));
        break;
    case Way::RecordingThenPidFiltering:
        RecordAndStop();
        // The command goes in as a callback because the dialog is modal; it is ended with OK here
        // and with Cancel for the schedule.
        ASSERT_TRUE(HandleNextModalOf<CPIDFilteringDlg>(
            dlg.get(), [&] { EXPECT_TRUE(dlg->RouteCommand(ID_TOOLS_PID_FILTERING)); }, ui::IDOK));
        break;
    case Way::RecordingThenSchedule:
        RecordAndStop();
        ASSERT_TRUE(HandleNextModalOf<CEditScheduleDlg>(
            dlg.get(), [&] { EXPECT_TRUE(dlg->RouteCommand(ID_TOOLS_SCHEDULE)); }, ui::IDCANCEL));
        break;
    }
    // These are ASSERTs because the control states below mean something only if the window is idle
    // and the case's mode and option are in force.
    ASSERT_EQ(GetKelvraApp().appState.load(), APP_READY);
    ASSERT_EQ(GetSettingsStore().GetRecordMode(), c.mode);
    ASSERT_EQ(GetSettingsStore().GetRecordOption(), c.option);

    // EraseByCount makes both true: the shared controls, both erase choices and the maximum number
    // of files are on, while the hours and Loop File are off. Nothing makes both false, and the
    // whole group is off.
    const bool any = c.shown != Shown::Nothing;
    const bool series = c.shown == Shown::EraseByAge || c.shown == Shown::EraseByCount;
    for (int id : {IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_SIZE_ESTIMATE, IDC_REQUIRED_SIZE, IDC_DURATION_ESTIMATE})
        EXPECT_EQ(dlg->IsWindowEnabled(id), any) << id;
    EXPECT_EQ(dlg->IsWindowEnabled(IDC_LOOP_FILE), c.shown == Shown::LoopFile);
    for (int id : {IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES})
        EXPECT_EQ(dlg->IsWindowEnabled(id), series) << id;
    for (int id : {IDC_ERASE_HOURS, IDC_HOUR_LABEL})
        EXPECT_EQ(dlg->IsWindowEnabled(id), c.shown == Shown::EraseByAge) << id;
    for (int id : {IDC_MAX_FILES, IDC_FILE_LABEL})
        EXPECT_EQ(dlg->IsWindowEnabled(id), c.shown == Shown::EraseByCount) << id;
    // Manual Recording has no size of one file to show.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE).isEmpty(), !any);
}

INSTANTIATE_TEST_SUITE_P(Ways, RecordOptionControlsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OptionControlsCase>& info) {
                             return std::string(info.param.name);
                         });
