// The controls per application state: unusable with and without an adapter,
// recording, the option group per record option and deletion rule while
// starting, and stopping on a port that takes both ASI and SDI. Each case
// starts from the ready window and passes through its states in order, as the
// window applies them.
#include "window_logic/StateControls.h"

#include "window_logic/WindowIds.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// One row of the state table. mode, option and deletion are control ids that ReadySettings copies
// into the window settings. The four id lists need not be complete: an id left out is not checked,
// and an empty list checks nothing. A listed id must have been set by at least one layout on the
// way, or the test fails on it.
struct StateCase {
    const char* name;
    int mode;
    int option;
    int deletion;
    bool noAdapter;
    // Must hold at least one state, because the test reads back() of it.
    std::vector<AppState> states; // passed through in order; the last one is checked
    std::vector<int> enabled;
    std::vector<int> disabled;
    std::vector<int> enabledMenu;
    std::vector<int> disabledMenu;
};

// gtest finds this through the namespace of StateCase, so the two have to stay together. Without
// it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Rows are filled by position, so a field added in the middle of StateCase shifts the values after
// it here.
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
     {}},
    {"UnusableManualHasNoOptions",
     IDC_MODE_MANUAL,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_MAX_FILES,
     false,
     {APP_UNUSABLE},
     {IDC_RECORD_FILE, IDC_MODE_DURATION, IDC_MODE_MANUAL},
     {IDC_RECORD, IDC_STOP, IDC_OPTION_SINGLE, IDC_OPTION_MULTIPLE, IDC_ERASE_MAX_FILES, IDC_FILE_LABEL},
     {},
     {}},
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
     {ID_TOOLS_SCHEDULE, ID_TOOLS_PID_FILTERING}},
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
     {ID_ADAPTER_SETTINGS}},
    {"StartingByAge",
     IDC_MODE_DURATION,
     IDC_OPTION_MULTIPLE,
     IDC_ERASE_AFTER,
     false,
     {APP_STARTING},
     {IDC_STOP, IDC_ERASE_AFTER, IDC_ERASE_HOURS, IDC_HOUR_LABEL},
     {IDC_RECORD, IDC_OPTION_SINGLE, IDC_LOOP_FILE, IDC_ERASE_MAX_FILES, IDC_MAX_FILES, IDC_FILE_LABEL},
     {},
     {}},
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
     {}},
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
     {}},
};

// What the window shows after applying layouts one after the other.
struct Shown {
    // A missing key means that no layout has mentioned the control yet, which differs from a
    // stored false.
    std::map<int, bool> enabled, pressed, menus;
    std::map<int, std::string> texts;

    // Lays one result over what is already shown: later values win, and a value the layout leaves
    // unset keeps what an earlier state gave it.
    void Apply(const StateControls& layout)
    {
        for (const auto& [id, c] : layout.controls) {
            // Asks whether a value is present, not whether it is true; a present false is stored
            // too.
            if (c.enabled)
                enabled[id] = *c.enabled;
            if (c.checked)
                pressed[id] = *c.checked;
            if (c.text)
                texts[id] = *c.text;
        }
        // Menu entries carry a plain bool with no unset state, so a listed command overwrites its
        // earlier value.
        for (const auto& [id, on] : layout.menuCommands)
            menus[id] = on;
    }
};

class StateControlsTest : public testing::TestWithParam<StateCase> {};

// A port that takes both ASI and SDI, ready to record.
StateWindowSettings ReadySettings(const StateCase& c)
{
    // noAdapter is not set here; the test sets it once the ready layout has been applied.
    StateWindowSettings s;
    s.recordMode = c.mode;
    s.recordOption = c.option;
    s.deletionMethod = c.deletion;
    s.recordOffered = true;
    s.adapterSettingsAvailable = true;
    return s;
}

} // namespace

TEST_P(StateControlsTest, TheControlsFollowTheStateTable)
{
    const StateCase& c = GetParam();
    StateWindowSettings s = ReadySettings(c);
    const StatePortTraits port{true, true};
    Shown shown;
    // The base for the later states: a control they leave alone keeps what this layout gave it.
    shown.Apply(LayOutStateControls(APP_READY, s, port));
    // Has to come after the ready layout, so that UnusableWithoutAnAdapter begins with an adapter
    // and its loss takes effect in the unusable layout.
    s.noAdapter = c.noAdapter;
    for (AppState state : c.states)
        shown.Apply(LayOutStateControls(state, s, port));

    auto expect = [](const std::map<int, bool>& seen, const std::vector<int>& ids, bool on) {
        for (int id : ids) {
            // Guards the at() below, which would throw for an unknown id. ASSERT leaves just this
            // lambda: the rest of the list is skipped, but the following lists are still checked.
            ASSERT_TRUE(seen.count(id)) << id;
            EXPECT_EQ(seen.at(id), on) << id;
        }
    };
    expect(shown.enabled, c.enabled, true);
    expect(shown.enabled, c.disabled, false);
    expect(shown.menus, c.enabledMenu, true);
    expect(shown.menus, c.disabledMenu, false);
    // Record is shown pressed from the start until the run has ended.
    const bool running = c.states.back() != APP_UNUSABLE;
    // Stopping counts as running here, so Record must still be pressed in the case that ends with
    // APP_STOPPING.
    EXPECT_EQ(shown.pressed.at(IDC_RECORD), running);
    if (!running) {
        EXPECT_FALSE(shown.pressed.at(IDC_STOP));
    }
}

// The row's name becomes the end of the test name, such as
// TheControlsFollowTheStateTable/StartingByAge. gtest therefore needs it to be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(States, StateControlsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });
