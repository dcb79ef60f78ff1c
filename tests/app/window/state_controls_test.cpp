// The window per application state where the other window tests do not go:
// unusable with and without an adapter, starting, recording, and stopping on a
// port that takes both ASI and SDI. Which control each state enables is the
// state logic's table; here the window shows what that logic decides from the
// profile's record settings, with the state's status text and colours.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "window_logic/StateControls.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"
#include "ui/MenuBar.h"

#include <vector>

namespace {

using namespace testsupport;

struct StateCase {
    const char* name;
    int mode;
    int option;
    int deletion;
    bool noAdapter;
    std::vector<AppState> states; // passed through in order; the last one is checked
    const char* status;
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

const StateCase kCases[] = {
    {"UnusableWithAnAdapter", IDC_MODE_DURATION, IDC_OPTION_MULTIPLE, IDC_ERASE_MAX_FILES, false, {APP_UNUSABLE}, ""},
    {"UnusableWithoutAnAdapter",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     true,
     {APP_UNUSABLE},
     "Invalid adapter"},
    {"RecordingKeepsTheStartingLayoutByCount",
     IDC_MODE_SIZE,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_STARTING, APP_RECORDING},
     "Recording"},
    {"StartingByAge", IDC_MODE_DURATION, IDC_OPTION_MULTIPLE, IDC_ERASE_AFTER, false, {APP_STARTING}, "Recording"},
    {"StoppingGivesBackTheModesAndTheSdiCheck",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_STARTING, APP_RECORDING, APP_STOPPING},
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

TEST_P(StateControlsTest, TheWindowShowsWhatTheStateLogicDecides)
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

    // None of the cases ends ready, so the window's own flags play no part.
    StateWindowSettings in;
    in.recordMode = c.mode;
    in.recordOption = c.option;
    in.deletionMethod = c.deletion;
    in.noAdapter = c.noAdapter;
    in.sdiChecked = dlg->IsDlgButtonChecked(IDC_SDI_CHECK) == 1;
    const StatePortTraits port{true, true};
    const StateControls layout = LayOutStateControls(c.states.back(), in, port);
    for (const auto& [id, control] : layout.controls) {
        if (control.enabled) {
            EXPECT_EQ(dlg->IsWindowEnabled(id), *control.enabled) << id;
        }
        if (control.checked) {
            EXPECT_EQ(dlg->IsDlgButtonChecked(id), *control.checked ? 1 : 0) << id;
        }
        if (control.text) {
            EXPECT_EQ(dlg->GetDlgItemText(id).toStdString(), *control.text) << id;
        }
    }
    for (const auto& [id, on] : layout.menuCommands)
        EXPECT_EQ(dlg->GetMenu()->IsMenuItemEnabled(id), on) << id;

    EXPECT_EQ(StatusText().toStdString(), c.status);
    if (c.noAdapter) {
        EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD_FILE));
        EXPECT_EQ(Inside().controls.adapterCombo->GetBkColor(), 0x0000FFu);
        app.ClearFlag(APP_FLAG_NO_ADAPTER);
    }
    // Record is shown pressed from the start until the run has ended.
    const bool running = c.states.back() != APP_UNUSABLE;
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_RECORD), running ? 1 : 0);
    if (c.states.back() == APP_UNUSABLE) {
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_STOP), 0);
    }
    if (c.states.back() == APP_STOPPING) {
        EXPECT_TRUE(dlg->IsWindowEnabled(IDC_SDI_CHECK));
    }
}

INSTANTIATE_TEST_SUITE_P(States, StateControlsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });
