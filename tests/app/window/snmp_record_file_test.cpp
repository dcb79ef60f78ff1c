// test-label: snmp threads
// The record file set by a manager through snmp-service: its extension is
// cut once, and the name it reads back and sets again stays as it is.
#include "support/SnmpWindowTest.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <filesystem>
#include <string>

using namespace testsupport;

namespace fs = std::filesystem;

class SnmpRecordFileTest : public SnmpWindowTest {};

TEST_F(SnmpRecordFileTest, ADottedNameIsCutOnceAndRecordedUnderItsName)
{
    const std::string name = dir.file("remote.bbc");
    ASSERT_EQ(Set("2.2.1", 's', name + ".ts").exitCode, 0);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), name);
    ASSERT_EQ(GetText("2.2.1"), name);
    // What the manager read, set again, is the same name.
    ASSERT_EQ(Set("2.2.1", 's', GetText("2.2.1")).exitCode, 0);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), name);

    CKelvraApp& app = GetKelvraApp();
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    ASSERT_TRUE(Until(
        [&] {
            std::error_code ec;
            return fs::file_size(name + ".ts", ec) > 188 * 1000 && !ec;
        },
        20000));
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 20000));
    EXPECT_FALSE(fs::exists(dir.file("remote.ts")));
}
