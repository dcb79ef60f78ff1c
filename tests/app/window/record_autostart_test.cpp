// The autostart switch on SDI ports: Record is pressed once a status refresh
// knows the signal's standard; without one within 5 s the press is refused
// with the reason, once.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/FakeClock.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace testsupport;

constexpr const char* kInvalidSdi = "Invalid input SDI signal. Recording aborted!";

struct AutostartCase {
    // Also becomes the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* port;
    const char* description; // empty: the built-in adapters
    bool signal;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const AutostartCase& c, std::ostream* os) { *os << c.name; }

const AutostartCase kCases[] = {
    {"HdSdi", "4702154000_02", "", true},
    {"ThreeGSdi", "4702154000_03", "", true},
    {"TwelveGSdi", "4702199000_01", "[device 4702199000]\ntype = 2199\nport 1 = 12G-SDI 12gsdi\nport 1 video = 54\n",
     true},
    {"HdSdiWithoutSignal", "4702199000_01",
     "[device 4702199000]\ntype = 2199\nport 1 = HD-SDI hdsdi\nport 1 video = 0\n", false},
};

AppState State() { return GetKelvraApp().appState.load(); }

} // namespace

class AutostartSdiTest : public WindowFixture, public testing::WithParamInterface<AutostartCase> {
protected:
    // Set in the constructor so the clock is in place before SetUp builds the window. The clock is
    // a member and outlives TearDown.
    AutostartSdiTest() { windowClock = &clock; }
    void SetUp() override
    {
        // Must come before the base SetUp, so that the window starts with the switch already on.
        GetKelvraApp().autostart = true;
        WindowFixture::SetUp();
    }
    void TearDown() override
    {
        WindowFixture::TearDown();
        // The app object is shared between tests, so the switch would otherwise carry over into
        // the next one.
        GetKelvraApp().autostart = false;
    }
    std::string PortKey() const override { return GetParam().port; }
    std::string AdapterDescription() const override { return GetParam().description; }

    testsupport::FakeClock clock;
};

TEST_P(AutostartSdiTest, RecordIsPressedOnceTheStandardIsKnown)
{
    ASSERT_TRUE(GetSettingsStore().GetSdiMode());
    if (GetParam().signal) {
        ASSERT_TRUE(Until([&] { return State() == APP_RECORDING; }, 30000)) << StatusText().toStdString();
        EXPECT_EQ(Reported(LOG_ALARM, kInvalidSdi), 0);
        dlg->RouteCommand(IDC_STOP);
        ASSERT_TRUE(Until([&] { return State() == APP_READY; }, 30000));
        return;
    }
    // The refreshes before the wait is over leave the press waiting.
    clock.AdvanceTicks(4900);
    for (int pass = 0; pass < 3; ++pass) {
        dlg->OnTimer(2);
        EXPECT_EQ(Reported(LOG_ALARM, kInvalidSdi), 0) << pass;
    }
    clock.AdvanceTicks(100);
    dlg->OnTimer(2);
    EXPECT_EQ(Reported(LOG_ALARM, kInvalidSdi), 1);
    EXPECT_EQ(StatusText().toStdString(), kInvalidSdi);
    EXPECT_EQ(State(), APP_READY);
    // Another full wait passes with the count still at 1, which shows that the refusal ends the
    // pending press and does not restart it.
    clock.AdvanceTicks(5000);
    dlg->OnTimer(2);
    EXPECT_EQ(Reported(LOG_ALARM, kInvalidSdi), 1);
}

INSTANTIATE_TEST_SUITE_P(Ports, AutostartSdiTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<AutostartCase>& info) {
                             return std::string(info.param.name);
                         });
