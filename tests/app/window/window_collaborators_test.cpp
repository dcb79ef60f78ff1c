// The window works on the engine parts it is handed at construction: what the
// operator does reaches the given application object and settings store, and
// the program's own stay as they were.
#include "support/QtTestApp.h"

#include "KelvraDlg.h"
#include "KelvraDlgIds.h"
#include "common/TempDir.h"
#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

class WindowCollaboratorsTest : public testsupport::QtTest {
protected:
    void SetUp() override
    {
        const std::string profile = dir.file("profile.conf");
        std::ofstream(profile) << "# Kelvra profile\n";
        ::setenv("KELVRA_PROFILE", profile.c_str(), 1);
    }

    testsupport::TempDir dir{"kelvra-window-parts"};
};

TEST_F(WindowCollaboratorsTest, ARecordFileTypedInReachesTheGivenStoreAndApplication)
{
    CKelvraApp app;
    SettingsStore store;
    const std::int32_t programFlags = GetKelvraApp().flags.load();
    const std::string programFile = GetSettingsStore().GetRecordFile();
    app.appState = APP_READY;

    CKelvraDlg::Collaborators parts;
    parts.app = &app;
    parts.store = &store;
    CKelvraDlg window(std::move(parts));
    window.SetDlgItemText(IDC_RECORD_FILE, QString::fromStdString(dir.file("morning")));
    window.OnKillfocusRecordFile();

    EXPECT_EQ(store.GetRecordFile(), dir.file("morning"));
    // No adapter was scanned: the given application can record nothing.
    EXPECT_TRUE(app.HasFlag(APP_FLAG_NO_ADAPTER));
    EXPECT_FALSE(app.HasFlag(APP_FLAG_FILE_ERROR));
    EXPECT_EQ(app.appState.load(), APP_UNUSABLE);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), programFile);
    EXPECT_EQ(GetKelvraApp().flags.load(), programFlags);
    window.DestroyWindow();
}

} // namespace
