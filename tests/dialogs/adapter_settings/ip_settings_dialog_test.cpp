// The IP adapter settings dialogs against a settings store and a stand-in
// for the main window's apply step and its address and port fields.
#include "res/HouseColors.h"
#include "IpAdapterSettingsDlg.h"
#include "controls/ProgramResources.h"
#include "controls/VzEdit.h"
#include "controls/VzIpAddr.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

using namespace testsupport;

using C = CDta160AdapterSettingsDlg;

// Runs the dialogs on a real settings store with a filled IP record, next to an address field and
// a port field that take the place of the main window's. Each call of the apply callback is
// counted, and the record and main address are copied at that moment. The tests can so check the
// order of things: an edit must be in the record and in the main window before it is applied, and
// a refused edit must reach neither.
class IpSettingsDialogTest : public testsupport::QtTest {
protected:
    IpSettingsDialogTest()
    {
        InstallProgramResources();
        // The reference leads into the store itself, so the dialogs see these values as the stored
        // settings.
        VzTsIpPars& r = *store.GetIpParameters();
        const VzTsIpPars start{{239, 1, 2, 3}, 5000, {10, 0, 0, 9}, 6000, 2, 0, 2,
                               {239, 1, 2, 4}, 5010, {10, 0, 0, 8}, 6010};
        r = start;
    }

    // The device type only goes into the collaborators; which dialog is opened is decided by the
    // class the test builds.
    C::Collaborators Host(std::int32_t type = 2162)
    {
        return {&store,
                [this] {
                    ++applied;
                    // What the window would read from its fields when applying.
                    std::uint8_t a, b, c, d;
                    // Reading the field here, not after the test step, catches a dialog that
                    // applies first and fills the main window afterwards.
                    mainAddress.GetAddress(a, b, c, d);
                    appliedAddress = {a, b, c, d};
                    // A copy, because the record in the store goes on changing with later edits.
                    appliedRecord = *store.GetIpParameters();
                },
                &mainAddress, &mainPort, type};
    }

    // Only puts the texts into the four fields. Nothing is checked or stored until the test calls
    // the matching kill-focus handler, as leaving the control would.
    static void TypeAddress(ui::Dialog& dlg, int id, std::array<const char*, 4> fields)
    {
        for (int i = 0; i < 4; ++i)
            dlg.Item<VzIpAddr>(id)->Field(i)->setText(QString::fromLatin1(fields[size_t(i)]));
    }
    // Gives the live record, not a snapshot; a test that needs the earlier values has to copy
    // them.
    const VzTsIpPars& Record() { return *store.GetIpParameters(); }

    // Declared before the store, so it is set up first and outlives it.
    ScopedMemoryProfile profile;
    SettingsStore store;
    VzIpAddr mainAddress;
    VzEdit mainPort;
    int applied = 0;
    std::array<std::uint8_t, 4> appliedAddress{};
    VzTsIpPars appliedRecord;
};

TEST_F(IpSettingsDialogTest, OpensWithTheRecordAndLeavesItAloneUntilAChange)
{
    C dlg(nullptr, Host(160));
    dlg.InitDialog();
    EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("VZA-160/2160 Adapter Settings"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_MULTICAST_ADDRESS), QStringLiteral("239.1.2.3"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_PORT), QStringLiteral("5000"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_SOURCE_FILTER_ADDRESS), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_SOURCE_FILTER_PORT), QStringLiteral("6000"));
    EXPECT_EQ(dlg.IsDlgButtonChecked(C::IDC_FEC), ui::BST_UNCHECKED);
    EXPECT_TRUE(dlg.IsWindowEnabled(C::IDC_SOURCE_FILTER_PORT));
    // The plain dialog does not have the controls of the second source at all, whereas the dual
    // link dialog has them and disables them.
    EXPECT_EQ(dlg.GetDlgItem(C::IDC_DUAL_LINK), nullptr);
    EXPECT_EQ(dlg.GetDlgItem(C::IDC_SECOND_PORT), nullptr);
    // Opening this dialog applies nothing, unlike the dual link dialog, which applies its stored
    // mode once.
    EXPECT_EQ(applied, 0);
}

TEST_F(IpSettingsDialogTest, ANetworkDeviceCannotFilterOnTheSourcePort)
{
    C dlg(nullptr, Host(99999));
    dlg.InitDialog();
    // Only the port of the source filter is closed to this device type; the filter's address can
    // still be set.
    EXPECT_FALSE(dlg.IsWindowEnabled(C::IDC_SOURCE_FILTER_PORT));
    EXPECT_TRUE(dlg.IsWindowEnabled(C::IDC_SOURCE_FILTER_ADDRESS));
}

TEST_F(IpSettingsDialogTest, EachChangeWritesItsFieldAndIsAppliedOnce)
{
    CDta2162AdapterSettingsDlg dlg(nullptr, Host());
    dlg.InitDialog();
    // Opening has already applied the stored dual link mode once, so the count starts again from
    // here.
    applied = 0;
    struct Change {
        const char* name;
        std::function<void()> edit;
        // Takes the record as an argument, so that one check serves both the store and the copy
        // made while applying.
        std::function<bool(const VzTsIpPars&)> stored;
    };
    const Change changes[] = {
        {"address",
         [&] {
             TypeAddress(dlg, C::IDC_MULTICAST_ADDRESS, {"239", "9", "8", "7"});
             dlg.OnKillfocusMulticastAddress();
         },
         [](const VzTsIpPars& r) { return r.ip[0] == 239 && r.ip[1] == 9 && r.ip[2] == 8 && r.ip[3] == 7; }},
        {"port",
         [&] {
             // The leading blank is deliberate: the text still reads as 1234.
             dlg.SetDlgItemText(C::IDC_PORT, QStringLiteral(" 1234"));
             dlg.OnKillfocusPort();
         },
         [](const VzTsIpPars& r) { return r.port == 1234; }},
        {"source filter",
         [&] {
             TypeAddress(dlg, C::IDC_SOURCE_FILTER_ADDRESS, {"192", "168", "1", "20"});
             dlg.OnKillfocusSourceFilterAddress();
         },
         [](const VzTsIpPars& r) { return r.srcIp[0] == 192 && r.srcIp[3] == 20; }},
        {"source filter port",
         [&] {
             // The highest port there is; 65536 is among the refused texts of the next test.
             dlg.SetDlgItemText(C::IDC_SOURCE_FILTER_PORT, QStringLiteral("65535"));
             dlg.OnKillfocusSourceFilterPort();
         },
         [](const VzTsIpPars& r) { return r.srcPort == 65535; }},
        {"fec", [&] { dlg.Item<QAbstractButton>(C::IDC_FEC)->click(); },
         [](const VzTsIpPars& r) { return r.fecMode == 1; }},
        {"second address",
         [&] {
             TypeAddress(dlg, C::IDC_SECOND_ADDRESS, {"232", "0", "0", "5"});
             dlg.OnKillfocusSecondAddress();
         },
         [](const VzTsIpPars& r) { return r.ip2[0] == 232 && r.ip2[3] == 5; }},
        {"second port",
         [&] {
             // Port 0 is a value that is accepted and stored, unlike an empty text.
             dlg.SetDlgItemText(C::IDC_SECOND_PORT, QStringLiteral("0"));
             dlg.OnKillfocusSecondPort();
         },
         [](const VzTsIpPars& r) { return r.port2 == 0; }},
        {"second source filter",
         [&] {
             TypeAddress(dlg, C::IDC_SECOND_SOURCE_FILTER_ADDRESS, {"", "", "", ""});
             dlg.OnKillfocusSecondSourceFilterAddress();
         },
         [](const VzTsIpPars& r) { return r.srcIp2[0] == 0 && r.srcIp2[3] == 0; }},
        {"second source filter port",
         [&] {
             dlg.SetDlgItemText(C::IDC_SECOND_SOURCE_FILTER_PORT, QStringLiteral("7001"));
             dlg.OnKillfocusSecondSourceFilterPort();
         },
         [](const VzTsIpPars& r) { return r.srcPort2 == 7001; }},
    };
    // All edits go through the same dialog one after the other, so the record gathers them and the
    // main window's fields can be checked once at the end.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        applied = 0;
        c.edit();
        EXPECT_EQ(applied, 1);
        EXPECT_TRUE(c.stored(Record()));
        EXPECT_TRUE(c.stored(appliedRecord)) << "the record is written before it is applied";
    }
    // The main window's own fields follow the first source.
    EXPECT_EQ(mainAddress.GetWindowText(), QStringLiteral("239.9.8.7"));
    // Still the first source's port, though the second port was set to 0 later: edits of the
    // second source do not reach the main window.
    EXPECT_EQ(mainPort.text(), QStringLiteral("1234"));
    EXPECT_EQ(appliedAddress, (std::array<std::uint8_t, 4>{239, 9, 8, 7}));
}

TEST_F(IpSettingsDialogTest, ABadPortTurnsRedAndAppliesNothing)
{
    CDta2162AdapterSettingsDlg dlg(nullptr, Host());
    dlg.InitDialog();
    for (int id : {C::IDC_PORT, C::IDC_SOURCE_FILTER_PORT, C::IDC_SECOND_PORT, C::IDC_SECOND_SOURCE_FILTER_PORT}) {
        // The texts cover one past the limit, a number too large for 32 bits, a sign, letters,
        // digits broken by a letter, and no text at all.
        for (const char* text : {"70000", "65536", "abc", "-1", "", "50x0", "99999999999"}) {
            SCOPED_TRACE(std::to_string(id) + " '" + text + "'");
            applied = 0;
            // Must be a copy: a reference would follow the store and always equal it.
            const VzTsIpPars before = Record();
            dlg.SetDlgItemText(id, QString::fromLatin1(text));
            if (id == C::IDC_PORT)
                dlg.OnKillfocusPort();
            else if (id == C::IDC_SOURCE_FILTER_PORT)
                dlg.OnKillfocusSourceFilterPort();
            else if (id == C::IDC_SECOND_PORT)
                dlg.OnKillfocusSecondPort();
            else
                dlg.OnKillfocusSecondSourceFilterPort();
            EXPECT_EQ(applied, 0);
            EXPECT_EQ(dlg.Item<VzEdit>(id)->GetBkColor(), house::kRejectedBk);
            // All four ports are compared after each text, so a bad entry may neither change its
            // own value nor spill into another.
            EXPECT_EQ(Record().port, before.port);
            EXPECT_EQ(Record().srcPort, before.srcPort);
            EXPECT_EQ(Record().port2, before.port2);
            EXPECT_EQ(Record().srcPort2, before.srcPort2);
        }
    }
    EXPECT_EQ(mainPort.text(), QStringLiteral("5000")); // as opening applied it
    // A good port afterwards is taken and the field turns normal.
    dlg.SetDlgItemText(C::IDC_PORT, QStringLiteral("4464"));
    dlg.OnKillfocusPort();
    EXPECT_EQ(applied, 1);
    // 4464 is what 70000 would become if cut to 16 bits (70000 - 65536). Typed as such it is an
    // ordinary port, and it is stored.
    EXPECT_EQ(Record().port, 4464);
    EXPECT_EQ(dlg.Item<VzEdit>(C::IDC_PORT)->GetBkColor(), house::kNormalBk);
}

TEST_F(IpSettingsDialogTest, AnIncompleteAddressIsRefused)
{
    C dlg(nullptr, Host());
    dlg.InitDialog();
    // One empty field among filled ones is not read as 0, so this does not become 239.0.2.3.
    TypeAddress(dlg, C::IDC_MULTICAST_ADDRESS, {"239", "", "2", "3"});
    dlg.OnKillfocusMulticastAddress();
    TypeAddress(dlg, C::IDC_SOURCE_FILTER_ADDRESS, {"10", "0", "", "1"});
    dlg.OnKillfocusSourceFilterAddress();
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(dlg.Item<VzIpAddr>(C::IDC_MULTICAST_ADDRESS)->GetBkColor(), house::kRejectedBk);
    EXPECT_EQ(dlg.Item<VzIpAddr>(C::IDC_SOURCE_FILTER_ADDRESS)->GetBkColor(), house::kRejectedBk);
    EXPECT_EQ(Record().ip[1], 1);
    EXPECT_EQ(Record().srcIp[0], 10);
    EXPECT_EQ(Record().srcIp[3], 9);
}

TEST_F(IpSettingsDialogTest, DualLinkSwitchesTheModeAndTheSecondSourceKeepsItsValues)
{
    CDta2162AdapterSettingsDlg dlg(nullptr, Host());
    dlg.InitDialog();
    // The stored mode 2 opens checked and is applied once at opening.
    EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("VZA-2162 Adapter Settings"));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(dlg.IsDlgButtonChecked(C::IDC_DUAL_LINK), ui::BST_CHECKED);
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_SECOND_ADDRESS), QStringLiteral("239.1.2.4"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_SECOND_PORT), QStringLiteral("5010"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_SECOND_SOURCE_FILTER_ADDRESS), QStringLiteral("10.0.0.8"));
    EXPECT_EQ(dlg.GetDlgItemText(C::IDC_SECOND_SOURCE_FILTER_PORT), QStringLiteral("6010"));
    const int second[] = {C::IDC_SECOND_ADDRESS, C::IDC_SECOND_PORT, C::IDC_SECOND_SOURCE_FILTER_ADDRESS,
                          C::IDC_SECOND_SOURCE_FILTER_PORT};
    for (int id : second)
        EXPECT_TRUE(dlg.IsWindowEnabled(id)) << id;

    dlg.Item<QAbstractButton>(C::IDC_DUAL_LINK)->click();
    EXPECT_EQ(applied, 2);
    // Unchecking stores mode 0, and the copy checked next shows that it was stored before it was
    // applied.
    EXPECT_EQ(Record().mode, 0);
    EXPECT_EQ(appliedRecord.mode, 0);
    for (int id : second)
        EXPECT_FALSE(dlg.IsWindowEnabled(id)) << id;
    // Switching dual link off only disables the second source. Its values stay in the record and
    // are there again when the box is checked.
    EXPECT_EQ(Record().port2, 5010);
    EXPECT_EQ(Record().ip2[3], 4);
    EXPECT_EQ(Record().srcPort2, 6010);

    dlg.Item<QAbstractButton>(C::IDC_DUAL_LINK)->click();
    EXPECT_EQ(Record().mode, 2);
    for (int id : second)
        EXPECT_TRUE(dlg.IsWindowEnabled(id)) << id;
}

TEST_F(IpSettingsDialogTest, ASingleSourceRecordOpensWithTheSecondSourceDisabled)
{
    // Has to be set before the dialog opens, since the check box and the enabled state are taken
    // from the record then.
    store.GetIpParameters()->mode = 0;
    CDta2162AdapterSettingsDlg dlg(nullptr, Host());
    dlg.InitDialog();
    EXPECT_EQ(dlg.IsDlgButtonChecked(C::IDC_DUAL_LINK), ui::BST_UNCHECKED);
    EXPECT_FALSE(dlg.IsWindowEnabled(C::IDC_SECOND_PORT));
    EXPECT_EQ(Record().mode, 0);
}

TEST_F(IpSettingsDialogTest, CloseEndsWithOkAndEscapeWithCancel)
{
    {
        C dlg(nullptr, Host());
        // Queued before DoModal, which does not return until the dialog has ended. Close is a
        // button with an id of its own, yet the dialog's result is IDOK.
        QTimer::singleShot(0, &dlg, [&] { dlg.Item<QAbstractButton>(C::IDC_CLOSE)->click(); });
        EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    }
    {
        C dlg(nullptr, Host());
        QTimer::singleShot(0, &dlg, [&] { dlg.RouteCommand(ui::IDCANCEL); });
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    }
}

} // namespace
