// Adapter > Settings is refused while a recording starts and runs, and comes
// back when it has ended.
#include "support/AdapterSettingsFixture.h"

#include "core/KelvraApp.h"

using namespace testsupport;

class AdapterSettingsMenuTest : public AdapterSettingsWindow {
protected:
    std::string PortKey() const override { return "4700235000_01"; }
};

TEST_F(AdapterSettingsMenuTest, TheCommandComesBackAfterARecording)
{
    ASSERT_TRUE(SettingsEnabled());
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    EXPECT_FALSE(SettingsEnabled());
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
    EXPECT_TRUE(SettingsEnabled());
    EXPECT_EQ(RunSettings(), QStringLiteral("VZU-235 Adapter Settings"));
}
