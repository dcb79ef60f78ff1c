// The file run-time display at the end of a recording: the run's last
// seconds are shown even when no timer pass came between them and Stop.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "common/FakeClock.h"
#include "core/KelvraApp.h"

#include <gtest/gtest.h>

namespace {

using namespace testsupport;

class RecordRunTimeTest : public WindowFixture {
protected:
    RecordRunTimeTest() { windowClock = &clock; }
    testsupport::FakeClock clock;
};

TEST_F(RecordRunTimeTest, TheFileDisplayShowsTheWholeRunWhenTheRecordingEnds)
{
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    // From here on only the end of the run can bring the display up to date.
    dlg->KillTimer(1);
    dlg->KillTimer(6);
    const QString before = Inside().fileRunTimeText;
    clock.Elapse(7);
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_NE(before, QStringLiteral("00:00:07"));
    EXPECT_EQ(Inside().fileRunTimeText, QStringLiteral("00:00:07"));
    EXPECT_EQ(Inside().controls.fileRunTimeDisplay->GetWindowText(), QStringLiteral("00:00:07"));
}

} // namespace
