// The controls per application state where the other window tests do not
// go: unusable with and without an adapter, recording, the option group per
// record option and deletion rule while starting, and stopping on a port
// that takes both ASI and SDI.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"
#include "ui/MenuBar.h"

#include <vector>

namespace {

struct StateCase {
    const char* name;
    int mode;
    int option;
    int deletion;
    bool noAdapter;
    std::vector<AppState> states; // passed through in order; the last one is checked
    std::vector<int> enabled;
    std::vector<int> disabled;
    std::vector<int> enabledMenu;
    std::vector<int> disabledMenu;
    const char* status;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

const StateCase kCases[] = {
    {"UnusableWithAnAdapter",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_UNUSABLE},
     {IDC_RECORD_FILE, IDC_SAVE_AS, IDC_MODE_DURATION, IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_FILE_SIZE_MB_LABEL,
      IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_ERASE_MAX_FILES},
     {IDC_RECORD, IDC_STOP, IDC_SCHEDULE, IDC_REMOTE_CONTROL, IDC_PID_FILTER, IDC_SDI_CHECK, IDC_CHANNEL},
     {ID_TOOLS_SCHEDULE, ID_TOOLS_PID_FILTERING},
     {},
     ""},
    {"UnusableManualHasNoOptions",
     IDC_MODE_MANUAL,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_UNUSABLE},
     {IDC_RECORD_FILE, IDC_MODE_DURATION, IDC_MODE_MANUAL},
     {IDC_RECORD, IDC_STOP, IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_ERASE_MAX_FILES, IDC_FILE_LABEL},
     {},
     {},
     ""},
    {"UnusableWithoutAnAdapter",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     true,
     {APP_UNUSABLE},
     {},
     {IDC_RECORD, IDC_STOP, IDC_SCHEDULE, IDC_PID_FILTER, IDC_RECORD_FILE, IDC_SAVE_AS, IDC_MODE_DURATION,
      IDC_MODE_SIZE, IDC_MODE_MANUAL, IDC_FILE_DURATION, IDC_FILE_SIZE, IDC_FILE_SIZE_MB_LABEL, IDC_OPTION_SINGLE,
      IDC_OPTION_MULTIPLE, IDC_LOOP_FILE, IDC_SDI_CHECK, IDC_CHANNEL},
     {},
     {ID_TOOLS_SCHEDULE, ID_TOOLS_PID_FILTERING},
     "Invalid adapter"},
    {"RecordingKeepsTheStartingLayoutByCount",
     IDC_MODE_SIZE,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_STARTING, APP_RECORDING},
     {IDC_STOP, IDC_MODE_SIZE, IDC_OPTION_MULTIPLE, IDC_ERASE_MAX_FILES, IDC_MAX_FILES, IDC_FILE_LABEL},
     {IDC_RECORD, IDC_MODE_DURATION, IDC_MODE_MANUAL, IDC_OPTION_SINGLE, IDC_LOOP_FILE, IDC_ERASE_AFTER,
      IDC_ERASE_HOURS, IDC_HOUR_LABEL, IDC_RECORD_FILE, IDC_ADAPTER, IDC_MODULATION, IDC_FREQUENCY, IDC_BIT_RATE},
     {},
     {ID_ADAPTER_SETTINGS},
     "Recording"},
    {"StartingByAge",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_AFTER,
     false,
     {APP_STARTING},
     {IDC_STOP, IDC_ERASE_AFTER, IDC_ERASE_HOURS, IDC_HOUR_LABEL},
     {IDC_RECORD, IDC_OPTION_SINGLE, IDC_LOOP_FILE, IDC_ERASE_MAX_FILES, IDC_MAX_FILES, IDC_FILE_LABEL},
     {},
     {},
     "Recording"},
    {"StartingSingleFile",
     IDC_MODE_DURATION,
     IDC_OPTION_SINGLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_STARTING},
     {IDC_STOP, IDC_OPTION_SINGLE},
     {IDC_RECORD, IDC_OPTION_MULTIPLE, IDC_LOOP_FILE, IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES, IDC_ERASE_HOURS,
      IDC_MAX_FILES, IDC_HOUR_LABEL, IDC_FILE_LABEL},
     {},
     {},
     "Recording"},
    {"StoppingGivesBackTheModesAndTheSdiCheck",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_STARTING, APP_RECORDING, APP_STOPPING},
     {IDC_SDI_CHECK, IDC_BIT_RATE, IDC_PLP, IDC_DATA_SLICE, IDC_PLP_EDIT, IDC_MODE_DURATION, IDC_MODE_SIZE,
      IDC_MODE_MANUAL, IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_LOOP_FILE, IDC_ERASE_AFTER, IDC_ERASE_MAX_FILES},
     {IDC_RECORD_FILE, IDC_ADAPTER},
     {ID_TOOLS_SCHEDULE, ID_TOOLS_PID_FILTERING},
     {},
     "Stopping recording"},
};

} // namespace

class StateControlsTest : public WindowFixture, public testing::WithParamInterface<StateCase> {
protected:
    // A port that takes both ASI and SDI.
    std::string PortKey() const override { return "4702145000_02"; }
    std::string PortSectionLines() const override
    {
        const StateCase& c = GetParam();
        return "Record Mode=i:" + std::to_string(c.mode) +
               "\nRecord Option (Single/Multi)=i:" + std::to_string(c.option) +
               "\nFile Deletion method=i:" + std::to_string(c.deletion) + "\n";
    }
};

TEST_P(StateControlsTest, TheControlsFollowTheStateTable)
{
    const StateCase& c = GetParam();
    CKelvraApp& app = GetKelvraApp();
    ASSERT_EQ(app.appState.load(), APP_READY);
    ASSERT_EQ(GetSettingsStore().GetRecordMode(), c.mode);
    if (c.noAdapter)
        app.SetFlag(APP_FLAG_NO_ADAPTER);
    for (AppState s : c.states)
        dlg->SetState(s);
    EXPECT_EQ(app.appState.load(), c.states.back());
    for (int id : c.enabled)
        EXPECT_TRUE(dlg->IsWindowEnabled(id)) << id;
    for (int id : c.disabled)
        EXPECT_FALSE(dlg->IsWindowEnabled(id)) << id;
    for (int id : c.enabledMenu)
        EXPECT_TRUE(dlg->GetMenu()->IsMenuItemEnabled(id)) << id;
    for (int id : c.disabledMenu)
        EXPECT_FALSE(dlg->GetMenu()->IsMenuItemEnabled(id)) << id;
    EXPECT_EQ(StatusText().toStdString(), c.status);
    if (c.noAdapter) {
        EXPECT_EQ(dlg->adapterCombo->GetBkColor(), 0x0000FFu);
        app.ClearFlag(APP_FLAG_NO_ADAPTER);
    }
    // Record is shown pressed from the start until the run has ended.
    const bool running = c.states.back() != APP_UNUSABLE;
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_RECORD), running ? 1 : 0);
    if (c.states.back() == APP_UNUSABLE) {
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_STOP), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(States, StateControlsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });
