// The adapter choice and what follows from it: the new port's own settings
// and the controls that show them, no change under a running recording, the
// channel lists, the size displays and the stream-id pane of type 122.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <QLabel>

#include <string>

namespace {

using namespace testsupport;

// The same key is the section header in PortSectionLines and the argument to Select, so the stored
// settings and the chosen port stay matched.
constexpr const char* kOtherPort = "4702145000_03";
constexpr const char* kTidPort = "4700122000_01";

} // namespace

// The window starts on kPortSection with size 3 and mode 1040. Tests switch ports through Select,
// then compare the window's own state, the settings store and the controls, which all have to
// agree after a switch.
class RecordAdapterTest : public WindowFixture {
protected:
    // The first two lines come before any header, so they land in the section the fixture has
    // already opened, that of kPortSection. The bracketed header then opens a second section for
    // kOtherPort. Size and mode differ between the two, so a value left over from the previous
    // port shows up.
    std::string PortSectionLines() const override
    {
        return std::string("Max Size=i:3\nRecord Mode=i:1040\n[") + kOtherPort +
               "]\nRecord File=s:" + dir.file("other") +
               "\nMax Size=i:7\nRecord Mode=i:1039\nRecord Option (Single/Multi)=i:1041\n";
    }
    bool Select(const std::string& key) { return SelectPort(key); }
};

TEST_F(RecordAdapterTest, ANewPortBringsItsOwnSettingsAndTheControlsFollow)
{
    // Pins the starting value, so that the 7 expected after the switch can only come from the
    // other port's section.
    ASSERT_EQ(dlg->GetDlgItemText(IDC_FILE_SIZE), QStringLiteral("3"));
    ASSERT_TRUE(Select(kOtherPort));
    EXPECT_EQ(ProfileSection::Get(), kOtherPort);
    EXPECT_EQ(GetSettingsStore().GetRecordFile(), dir.file("other"));
    EXPECT_EQ(Inside().maxSizeMb, 7);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FILE_SIZE), QStringLiteral("7"));
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_MODE_SIZE), ui::BST_CHECKED);
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_FILE_SIZE));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_FILE_DURATION));
    EXPECT_TRUE(dlg->windowTitle().endsWith(QStringLiteral("other"))) << dlg->windowTitle().toStdString();
    // Mode 1039 shows the size limit as the estimate. With option 1041 the required size is the
    // same 7.00; SizeDisplaysFollowModeOptionAndDeletion has the case where several files multiply
    // it.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE), QStringLiteral("7.00"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE_UNIT), QStringLiteral("MB"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_REQUIRED_SIZE), QStringLiteral("7.00"));
    EXPECT_EQ(GetKelvraApp().appState.load(), APP_READY);

    // And back: the first port's values again.
    ASSERT_TRUE(Select(kPortSection));
    EXPECT_EQ(ProfileSection::Get(), kPortSection);
    EXPECT_EQ(Inside().maxSizeMb, 3);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_MODE_MANUAL), ui::BST_CHECKED);
    // The section sets mode 1040 again, which has no estimate, so the 7.00 of the other port must
    // be cleared and not just left standing.
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE), QString());
}

TEST_F(RecordAdapterTest, NoChangeWhileARecordingRuns)
{
    CKelvraApp& app = GetKelvraApp();
    // Remembered because a refused choice must leave the list on the old entry too, not only the
    // profile section and the running state.
    const int before = dlg->ComboGetCurSel(IDC_ADAPTER);
    dlg->RouteCommand(IDC_RECORD);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_RECORDING; }));
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_ADAPTER));
    EXPECT_FALSE(Select(kOtherPort));
    EXPECT_EQ(ProfileSection::Get(), kPortSection);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_ADAPTER), before);
    EXPECT_EQ(app.appState.load(), APP_RECORDING);
    dlg->RouteCommand(IDC_STOP);
    ASSERT_TRUE(Until([&] { return app.appState.load() == APP_READY; }, 30000));
}

TEST_F(RecordAdapterTest, TheStreamIdPaneOfType122ShowsTheId)
{
    ASSERT_TRUE(Select(kTidPort));
    ASSERT_EQ(AdapterManager::GetInstance().GetDeviceType(), 122);
    const int pane = Inside().statusBar->CommandToIndex(CFmkStatusBar::ID_INDICATOR_TID);
    // CommandToIndex turns the pane's id into a position. It is checked here because GetPaneText
    // below takes that position.
    ASSERT_GE(pane, 0);
    EXPECT_TRUE(Until([&] { return Inside().statusBar->GetPaneText(pane) == QStringLiteral("TID: 1"); }))
        << Inside().statusBar->GetPaneText(pane).toStdString();
}

TEST_F(RecordAdapterTest, TheInterfacePaneShowsThePortsInterfaceInFull)
{
    struct Case {
        const char* port;
        const char* interfaceText;
        const char* deviceText;
    };
    // The rows run in one window, so each port is chosen on top of the one before. The first row
    // chooses the port the window already starts on.
    const Case cases[] = {
        {kPortSection, "DVB-ASI", "VZA-2145"},       {"4702145000_02", "DVB-ASI/SDI", "VZA-2145"},
        {kOtherPort, "DVB-SPI", "VZA-2145"},         {"4702139000_01", "DVB-C/J.83", "VZA-2139"},
        {"4702138000_03", "IQ samples", "VZA-2138"}, {"4702154000_02", "HD-SDI", "VZA-2154"},
        {"4702160000_04", "IP", "VZA-2160"},         {kTidPort, "DVB-ASI", "VZA-122"},
        {"4702180000_01", "AV encoder", "VZA-2180"},
    };
    CFmkStatusBar& bar = *Inside().statusBar;
    // A pane's text, checked to be shown in full.
    const auto pane = [&](unsigned id) {
        const QString text = bar.GetPaneText(bar.CommandToIndex(id));
        for (const QLabel* label : bar.findChildren<QLabel*>()) {
            if (label->text() == text) {
                EXPECT_LE(label->sizeHint().width(), label->width()) << text.toStdString() << " is cut";
            }
        }
        return text.toStdString();
    };
    // As the window starts, then as each port is chosen.
    EXPECT_EQ(pane(CFmkStatusBar::ID_INDICATOR_INTERFACE), "DVB-ASI");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        ASSERT_TRUE(Select(c.port));
        EXPECT_EQ(pane(CFmkStatusBar::ID_INDICATOR_INTERFACE), c.interfaceText);
        EXPECT_EQ(pane(CFmkStatusBar::ID_INDICATOR_DEVICE), c.deviceText);
    }
}

TEST_F(RecordAdapterTest, ChannelPlanListsByBand)
{
    SettingsStore& s = GetSettingsStore();
    // Band 0 has no plan of its own: FillChannelCombo falls back to band 3 and writes that back to
    // the store. Bands count from 1 and the plan arrays from 0, so band 3 is regions[2].
    s.SetBand(0);
    s.SetChannel(2);
    dlg->FillChannelCombo(0);
    EXPECT_EQ(s.GetBand(), 3);
    EXPECT_EQ(Inside().currentChannelCount, GetChannelPlan().regions[2].channelCount);
    EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), Inside().currentChannelCount);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_CHANNEL), 2);
    EXPECT_TRUE(StatusText().startsWith(QStringLiteral("Channel List for "))) << StatusText().toStdString();

    s.SetBand(4);
    dlg->FillChannelCombo(4);
    ASSERT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 60);
    // Band 4 is tables[3]. Frequencies are held in kHz and shown in MHz with three decimals, so
    // 474000 would read 474.000.
    const ChannelPlanEntry& e = GetChannelPlan().tables[3][0];
    EXPECT_EQ(dlg->ComboGetLBText(IDC_CHANNEL, 0),
              QString::asprintf("%s: %.3f Mhz", e.channelName.c_str(), e.centreKHz / 1000.0));
    EXPECT_EQ(StatusText(), QStringLiteral("Channel List for Europa East is selected"));
}

TEST_F(RecordAdapterTest, EachOfTheNineBandsListsItsOwnPlan)
{
    SettingsStore& s = GetSettingsStore();
    const ChannelPlan& plan = GetChannelPlan();
    s.SetChannel(1);
    for (int band = 1; band <= ChannelPlan::kRegionCount; ++band) {
        SCOPED_TRACE(band);
        s.SetBand(band);
        dlg->FillChannelCombo(band);
        const ChannelPlanRegion& region = plan.regions[band - 1];
        ASSERT_EQ(dlg->ComboGetCount(IDC_CHANNEL), region.channelCount);
        // Compares addresses, not contents: the window points straight into the plan's table, so
        // that table has to stay in place while the window uses it.
        EXPECT_EQ(Inside().currentChannelTable, plan.tables[band - 1].data());
        // The last entry ties the count to the table: a count taken from another band would give a
        // wrong length or a wrong last line.
        const ChannelPlanEntry& last = plan.tables[band - 1][region.channelCount - 1];
        EXPECT_EQ(dlg->ComboGetLBText(IDC_CHANNEL, region.channelCount - 1),
                  QString::asprintf("%s: %.3f Mhz", last.channelName.c_str(), last.centreKHz / 1000.0));
        EXPECT_EQ(dlg->ComboGetCurSel(IDC_CHANNEL), 1);
        EXPECT_EQ(StatusText().toStdString(), "Channel List for " + region.regionName + " is selected");
    }
    // A band without a plan lists nothing instead of reading past the plans.
    s.SetBand(ChannelPlan::kRegionCount + 1);
    // The loop has left the list filled and the count set, so the zeros below also show that the
    // previous band's entries are cleared.
    dlg->FillChannelCombo(ChannelPlan::kRegionCount + 1);
    EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 0);
    EXPECT_EQ(Inside().currentChannelCount, 0);
}

TEST_F(RecordAdapterTest, AtscListsSelectTheStoredChannel)
{
    SettingsStore& s = GetSettingsStore();
    // In these lists the stored value is a channel number, not a row as in FillChannelCombo.
    // Channel 7 is therefore found at row 5 of the first list.
    s.SetChannel(7);
    s.SetBand(1);
    dlg->FillAtscChannelCombo(1);
    EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 68);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_CHANNEL), 5);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_CHANNEL, 5), QStringLiteral("07: A07"));
    s.SetBand(3);
    dlg->FillAtscChannelCombo(3);
    EXPECT_EQ(dlg->ComboGetCount(IDC_CHANNEL), 134);
    // Reads the text of whichever row is selected, so the check holds wherever channel 7 stands in
    // this list.
    EXPECT_EQ(dlg->ComboGetLBText(IDC_CHANNEL, dlg->ComboGetCurSel(IDC_CHANNEL)), QStringLiteral("07: CATV 7"));
}

TEST_F(RecordAdapterTest, SizeDisplaysFollowModeOptionAndDeletion)
{
    SettingsStore& s = GetSettingsStore();
    Inside().maxSizeMb = 2000;
    s.SetRecordOption(1042);
    s.SetDeletionMethod(1044);
    s.SetMaxFiles(5);
    // The settings above have to be in place first, as this call brings the displays up to date.
    // The estimate stays in MB for one file, while the total is 5 x 2000 = 10000 MB, and 10000 /
    // 1024 = 9.77 GB.
    dlg->OnRecordMode(1039);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE), QStringLiteral("2000.00"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE_UNIT), QStringLiteral("MB"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_REQUIRED_SIZE), QStringLiteral("9.77"));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_REQUIRED_SIZE_UNIT), QStringLiteral("(GB)"));
    EXPECT_EQ(Inside().maxFileSizeBytes, 2000ull * 1048576);
    // Leaving the size mode blanks both displays and sets the byte limit back to 0, though
    // maxSizeMb was not touched here.
    dlg->OnRecordMode(1040);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_SIZE_ESTIMATE), QString());
    EXPECT_EQ(dlg->GetDlgItemText(IDC_REQUIRED_SIZE), QString());
    EXPECT_EQ(Inside().maxFileSizeBytes, 0u);
}

TEST_F(RecordAdapterTest, ZeroSizeOrDurationIsRefusedAtTheRedField)
{
    dlg->OnRecordMode(1039);
    // A zero is not taken over: the window keeps the 3 from the profile, puts it back in the field
    // and marks the field. Colours are in Windows order, 0x00BBGGRR, so 0x0000FF is pure red.
    dlg->SetDlgItemText(IDC_FILE_SIZE, QStringLiteral("0"));
    dlg->OnKillfocusFileSize();
    EXPECT_EQ(Inside().maxSizeMb, 3);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FILE_SIZE), QStringLiteral("3"));
    EXPECT_EQ(Inside().controls.fileSizeEdit->GetBkColor(), 0x0000FFu);
    // A valid value clears the mark and reaches both the window and the profile.
    dlg->SetDlgItemText(IDC_FILE_SIZE, QStringLiteral("12"));
    dlg->OnKillfocusFileSize();
    EXPECT_EQ(Inside().maxSizeMb, 12);
    EXPECT_EQ(ProfileSection::ReadInt("Max Size"), 12);
    EXPECT_EQ(Inside().controls.fileSizeEdit->GetBkColor(), 0xFFF5E6u);

    // The profile text sets no duration, so the value in force is read here instead of being
    // assumed. The handler is called directly and checks its field even though size mode is on.
    const unsigned duration = Inside().fileDurationSec;
    Inside().controls.fileDurationEdit->SetSeconds(0);
    dlg->OnKillfocusFileDuration();
    EXPECT_EQ(Inside().fileDurationSec, duration);
    EXPECT_EQ(Inside().controls.fileDurationEdit->GetSeconds(), duration);
    EXPECT_EQ(Inside().controls.fileDurationEdit->GetBkColor(), 0x0000FFu);
    Inside().controls.fileDurationEdit->SetSeconds(90);
    dlg->OnKillfocusFileDuration();
    EXPECT_EQ(Inside().fileDurationSec, 90u);
    EXPECT_EQ(ProfileSection::ReadInt("Max Time"), 90);
}

// The PID button shows the filtering of the port just chosen.
class PidButtonAdapterTest : public RecordAdapterTest {
protected:
    // Put in front of the base text, the line falls into the section of kPortSection. The section
    // of kOtherPort has no such line, and its filter is expected to be off.
    std::string PortSectionLines() const override
    {
        return "PID Filter Activated=i:1\n" + RecordAdapterTest::PortSectionLines();
    }
};

TEST_F(PidButtonAdapterTest, ThePidButtonShowsTheFilteringOfTheNewPort)
{
    auto icon = [&] { return Inside().controls.pidFilterButton->GetIconId(); };
    ASSERT_TRUE(GetSettingsStore().GetPidFilterActive());
    ASSERT_NE(icon(), IDI_PID_OFF);
    ASSERT_TRUE(Select(kOtherPort));
    EXPECT_FALSE(GetSettingsStore().GetPidFilterActive());
    EXPECT_EQ(icon(), IDI_PID_OFF);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_PID_FILTER), ui::BST_UNCHECKED);
    ASSERT_TRUE(Select(kPortSection));
    EXPECT_EQ(icon(), IDI_PID_ON);
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_PID_FILTER), ui::BST_CHECKED);
}
