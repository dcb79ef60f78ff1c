// The VZA-2162 dialog in the real window: every change reaches the settings
// store, the source's profile section and the device at once; a bad port is
// refused; a source used before brings back its settings.
#include "support/AdapterSettingsFixture.h"

#include "res/HouseColors.h"
#include "IpAdapterSettingsDlg.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

using namespace testsupport;

using C = CDta160AdapterSettingsDlg;

// Collects the arguments of the SetIpPars calls in the trace, in trace order. Callers clear the
// trace first, so that what comes back belongs to the step under test.
std::vector<std::string> SetIpParsArgs()
{
    std::vector<std::string> args;
    for (const vzsim::TraceEntry& e : vzsim::Trace())
        if (e.op == "VzInpChannel::SetIpPars")
            args.push_back(e.args);
    return args;
}

// Asks the store anew at each call; the store must already hold a record, as the pointer is
// dereferenced unchecked.
const VzTsIpPars& Record() { return *GetSettingsStore().GetIpParameters(); }

} // namespace

class AdapterSettingsIpTest : public AdapterSettingsWindow {
protected:
    std::string PortKey() const override { return "4702162000_01"; }
    std::string PortSectionLines() const override
    {
        return "[4702162000_01_239.1.1.1:5000]\nRecord File=s:" + dir.file("first") + "\n";
    }
};

TEST_F(AdapterSettingsIpTest, EachChangeReachesTheStoreTheProfileAndTheDeviceAtOnce)
{
    // One edit and the three places it must show: a profile value, the number stored there, and a
    // piece of the device call's arguments.
    struct Change {
        const char* name;
        std::function<void(CDta2162AdapterSettingsDlg&)> edit;
        const char* value; // profile value name
        int stored;
        const char* traced; // part of the device call's arguments
    };
    // Builds an edit that types a port and then calls the kill-focus handler of that field, since
    // the text alone is not what applies it. An id other than the first three falls to the second
    // source filter port. Both captures are by value because the edit runs after this lambda has
    // returned.
    const auto port = [](int id, const char* text) {
        return [id, text](CDta2162AdapterSettingsDlg& d) {
            d.SetDlgItemText(id, QString::fromLatin1(text));
            if (id == C::IDC_PORT)
                d.OnKillfocusPort();
            else if (id == C::IDC_SOURCE_FILTER_PORT)
                d.OnKillfocusSourceFilterPort();
            else if (id == C::IDC_SECOND_PORT)
                d.OnKillfocusSecondPort();
            else
                d.OnKillfocusSecondSourceFilterPort();
        };
    };
    const Change changes[] = {
        {"address",
         [](CDta2162AdapterSettingsDlg& d) {
             TypeAddress(d, C::IDC_MULTICAST_ADDRESS, {"239", "10", "20", "30"});
             d.OnKillfocusMulticastAddress();
         },
         "VZIP Multicast Address (BYTE1)", 10, "239.10.20.30:"},
        {"port", port(C::IDC_PORT, "5004"), "VZIP Multicast Port", 5004, "239.10.20.30:5004,"},
        {"source filter",
         [](CDta2162AdapterSettingsDlg& d) {
             TypeAddress(d, C::IDC_SOURCE_FILTER_ADDRESS, {"10", "1", "1", "7"});
             d.OnKillfocusSourceFilterAddress();
         },
         "VZIP Source Filter Address (BYTE3)", 7, "src 10.1.1.7:0,"},
        {"source filter port", port(C::IDC_SOURCE_FILTER_PORT, "4000"), "VZIP Source Filter Port", 4000,
         "src 10.1.1.7:4000,"},
        {"fec", [](CDta2162AdapterSettingsDlg& d) { d.Item<QAbstractButton>(C::IDC_FEC)->click(); }, "VZIP FEC Mode", 1,
         "fec 1"},
        // The second source's fields are enabled by dual link.
        {"dual link", [](CDta2162AdapterSettingsDlg& d) { d.Item<QAbstractButton>(C::IDC_DUAL_LINK)->click(); },
         "VZIP Mode", 2, "fec 1, mode 2, second"},
        {"second address",
         [](CDta2162AdapterSettingsDlg& d) {
             TypeAddress(d, C::IDC_SECOND_ADDRESS, {"239", "10", "20", "31"});
             d.OnKillfocusSecondAddress();
         },
         "VZIP Multicast Address #2 (BYTE3)", 31, "second 239.10.20.31:"},
        {"second port", port(C::IDC_SECOND_PORT, "5006"), "VZIP Multicast Port #2", 5006, "second 239.10.20.31:5006,"},
        {"second source filter",
         [](CDta2162AdapterSettingsDlg& d) {
             TypeAddress(d, C::IDC_SECOND_SOURCE_FILTER_ADDRESS, {"10", "1", "1", "8"});
             d.OnKillfocusSecondSourceFilterAddress();
         },
         "VZIP Source Filter Address #2 (BYTE3)", 8, "second 239.10.20.31:5006, src 10.1.1.8:0"},
        {"second source filter port", port(C::IDC_SECOND_SOURCE_FILTER_PORT, "4001"), "VZIP Source Filter Port #2",
         4001, "src 10.1.1.8:4001"},
        {"dual link off", [](CDta2162AdapterSettingsDlg& d) { d.Item<QAbstractButton>(C::IDC_DUAL_LINK)->click(); },
         "VZIP Mode", 0, "mode 0, second 239.10.20.31:5006, src 10.1.1.8:4001"},
    };
    const QString title = RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<CDta2162AdapterSettingsDlg&>(modal);
        for (const Change& c : changes) {
            SCOPED_TRACE(c.name);
            // Without this, a call left by an earlier row could satisfy the checks of this one.
            vzsim::ClearTrace();
            c.edit(d);
            const std::vector<std::string> calls = SetIpParsArgs();
            // A failed ASSERT leaves only this lambda; the checks after RunSettings still run.
            ASSERT_FALSE(calls.empty());
            // An edit may cause more than one call; the last is what the device is left with.
            EXPECT_NE(calls.back().find(c.traced), std::string::npos) << calls.back();
            // The section is named after the current source, so it changes with the port: from the
            // second row on it ends in ":5004". The port comes from the record because the first
            // row runs before one is typed.
            EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.10.20.30:" + std::to_string(Record().port));
            EXPECT_EQ(ProfileSection::ReadInt(c.value), c.stored);
            // The value must be in the port's own section as well as in the source's.
            EXPECT_EQ(ProfileSection::ReadIntIn(PortKey(), c.value), c.stored) << "the port's own section";
        }
        // The main window follows the dialog, and for an IP port its frequency field holds the
        // port number.
        EXPECT_EQ(Inside().controls.ipAddress->GetWindowText(), QStringLiteral("239.10.20.30"));
        EXPECT_EQ(Inside().controls.frequencyEdit->text(), QStringLiteral("5004"));
    });
    EXPECT_EQ(title, QStringLiteral("VZA-2162 Adapter Settings"));
    const VzTsIpPars& r = Record();
    EXPECT_EQ(r.port, 5004);
    EXPECT_EQ(r.srcPort, 4000);
    EXPECT_EQ(r.fecMode, 1);
    // Dual link was clicked twice, so the mode is 0 again, yet the second source's values below
    // must have been kept.
    EXPECT_EQ(r.mode, 0);
    EXPECT_EQ(r.ip2[3], 31);
    EXPECT_EQ(r.port2, 5006);
    EXPECT_EQ(r.srcIp2[3], 8);
    EXPECT_EQ(r.srcPort2, 4001);
    EXPECT_EQ(StatusText(), QStringLiteral("TS over IP parameters successfully set"));
}

TEST_F(AdapterSettingsIpTest, ABadPortTurnsRedAndNothingIsApplied)
{
    RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<CDta2162AdapterSettingsDlg&>(modal);
        TypeAddress(d, C::IDC_MULTICAST_ADDRESS, {"239", "2", "2", "2"});
        d.OnKillfocusMulticastAddress();
        d.SetDlgItemText(C::IDC_PORT, QStringLiteral("6000"));
        d.OnKillfocusPort();
        // A good source is applied first, so that each refusal has a known state to be compared
        // with: port 6000 and this section name.
        const std::string section = ProfileSection::Get();
        // 65536 is the first number past 16 bits; cut to 16 bits it would be 0, and 70000 would be
        // 4464. "5O00" has a letter O in it, which a parser stopping at the first bad character
        // would read as 5.
        for (const char* text : {"70000", "65536", "5O00", "port", ""}) {
            SCOPED_TRACE(text);
            vzsim::ClearTrace();
            d.SetDlgItemText(C::IDC_PORT, QString::fromLatin1(text));
            d.OnKillfocusPort();
            EXPECT_TRUE(SetIpParsArgs().empty());
            EXPECT_EQ(d.Item<VzEdit>(C::IDC_PORT)->GetBkColor(), house::kRejectedBk);
            EXPECT_EQ(Record().port, 6000);
            EXPECT_EQ(Inside().controls.frequencyEdit->text(), QStringLiteral("6000"));
            EXPECT_EQ(ProfileSection::Get(), section);
            EXPECT_EQ(ProfileSection::ReadInt("VZIP Multicast Port"), 6000);
        }
        // The second port is refused in the same way. The handler is called directly, without dual
        // link being switched on in this test.
        vzsim::ClearTrace();
        d.SetDlgItemText(C::IDC_SECOND_PORT, QStringLiteral("70000"));
        d.OnKillfocusSecondPort();
        EXPECT_TRUE(SetIpParsArgs().empty());
        EXPECT_EQ(d.Item<VzEdit>(C::IDC_SECOND_PORT)->GetBkColor(), house::kRejectedBk);
    });
}

TEST_F(AdapterSettingsIpTest, ASourceUsedBeforeBringsBackItsSettingsAndClosingAppliesTheRecordAgain)
{
    RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<CDta2162AdapterSettingsDlg&>(modal);
        // Address and port together name the section, so the stored settings can be expected only
        // after both have been entered.
        TypeAddress(d, C::IDC_MULTICAST_ADDRESS, {"239", "1", "1", "1"});
        d.OnKillfocusMulticastAddress();
        d.SetDlgItemText(C::IDC_PORT, QStringLiteral("5000"));
        d.OnKillfocusPort();
        EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.1.1:5000");
        EXPECT_EQ(dlg->GetDlgItemText(IDC_RECORD_FILE).trimmed().toStdString(), dir.file("first"));
        // Cleared just before closing, so the trace read after the dialog holds only what closing
        // brings about.
        vzsim::ClearTrace();
        d.Item<QAbstractButton>(C::IDC_CLOSE)->click();
    });
    // After the dialog the window applies its fields once more.
    const std::vector<std::string> calls = SetIpParsArgs();
    // Exactly one call: closing must neither skip the record nor apply it twice.
    ASSERT_EQ(calls.size(), 1u);
    // rfind from position 0 tests for a prefix, and the comma ends the port, so 50001 would not
    // match.
    EXPECT_EQ(calls[0].rfind("239.1.1.1:5000,", 0), 0u) << calls[0];
}
