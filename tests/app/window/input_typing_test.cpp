// What the operator types into the IP address and UDP port fields, key by
// key, is what the window shows, stores and hands to the device: in the main
// window and in the adapter settings dialog, leaving a field or pressing
// Enter alike.
#include "support/AdapterSettingsFixture.h"

#include "IpAdapterSettingsDlg.h"
#include "support/SimTrace.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <string>

namespace {

using namespace testsupport;

std::string RecordAddress()
{
    const VzTsIpPars& r = *GetSettingsStore().GetIpParameters();
    char text[24];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", r.ip[0], r.ip[1], r.ip[2], r.ip[3]);
    return text;
}

struct AddressCase {
    const char* before; // what the field holds when the operator tabs into it
    const char* typed;
};

// Three-digit numbers move on by themselves; the "." typed after one must
// not move on once more.
const AddressCase kAddresses[] = {
    {"0.0.0.0", "127.0.0.1"},       {"239.1.1.1", "127.1.2.3"}, {"", "10.20.30.40"},
    {"0.0.0.0", "255.255.255.255"}, {"239.1.1.1", "1.2.3.4"},   {"10.0.0.1", "192.168.100.200"},
};

// Tabs into the address control (its first field, all selected) and types.
void TabInAndType(VzIpAddr& ip, const AddressCase& c)
{
    ip.SetWindowText(QString::fromLatin1(c.before));
    ip.setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ip.Field(0)->hasFocus(); }));
    // As Tab leaves it, also when the field had the focus already.
    ip.Field(0)->selectAll();
    TypeKeys(c.typed);
}

} // namespace

class TypedIpEntryTest : public AdapterSettingsWindow {
protected:
    std::string PortKey() const override { return "4702160000_04"; }
    void SetUp() override
    {
        AdapterSettingsWindow::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
};

TEST_F(TypedIpEntryTest, TheMainWindowsAddressIsWhatWasTyped)
{
    dlg->SetDlgItemText(IDC_FREQUENCY, QStringLiteral("5000"));
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(std::string(c.before) + " <- " + c.typed);
        vzsim::ClearTrace();
        TabInAndType(*Inside().controls.ipAddress, c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(Inside().controls.ipAddress->GetWindowText().toStdString(), c.typed);
        EXPECT_EQ(RecordAddress(), c.typed);
        EXPECT_EQ(ProfileSection::Get(), PortKey() + "_" + c.typed + ":5000");
        EXPECT_NE(TracedCalls("VzInpChannel::SetIpPars").find(std::string("(") + c.typed + ":5000,"), std::string::npos)
            << TracedCalls("VzInpChannel::SetIpPars");
    }
}

TEST_F(TypedIpEntryTest, TheSettingsDialogsAddressIsWhatWasTypedAndTheMainWindowShowsIt)
{
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(std::string(c.before) + " <- " + c.typed);
        const QString title = RunSettings([&](ui::Dialog& d) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            TabInAndType(*d.Item<VzIpAddr>(CDta160AdapterSettingsDlg::IDC_MULTICAST_ADDRESS), c);
            // Leaving the last field leaves the control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(RecordAddress(), c.typed);
        });
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(Inside().controls.ipAddress->GetWindowText().toStdString(), c.typed);
        EXPECT_EQ(RecordAddress(), c.typed);
    }
}

// A fresh port shows 0.0.0.0: one click into an octet, then the address key
// by key, in the main window or in the settings dialog. Each case starts
// from a fresh port.
struct ClickedAddressCase {
    bool inDialog;
    int octet;
    bool clickAfterTheZero; // the caret after the "0" rather than before it
    const char* typed;
    const char* address;
};

void PrintTo(const ClickedAddressCase& c, std::ostream* os)
{
    *os << (c.inDialog ? "dialog" : "window") << " octet " << c.octet << (c.clickAfterTheZero ? " after" : " before")
        << " <- ";
    for (const char* k = c.typed; *k != '\0'; ++k)
        *os << (*k == '\t' ? " Tab " : *k == '\b' ? " Backspace " : std::string(1, *k));
}

// What the four octets show, as typed: "012.7.1.23" is no 12.7.1.23.
std::string Shown(const VzIpAddr& ip)
{
    QStringList octets;
    for (int i = 0; i < 4; ++i)
        octets << ip.Field(i)->text();
    return octets.join(QLatin1Char('.')).toStdString();
}

// One click, then each character as its key.
void ClickAndType(VzIpAddr& ip, const ClickedAddressCase& c)
{
    QLineEdit* field = ip.Field(c.octet);
    ASSERT_EQ(field->text(), QStringLiteral("0"));
    const QPoint at(c.clickAfterTheZero ? field->width() - 2 : 1, field->height() / 2);
    QTest::mouseClick(field, Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    TypeKeys(c.typed);
}

class ClickedIpEntryTest : public TypedIpEntryTest, public testing::WithParamInterface<ClickedAddressCase> {};

TEST_P(ClickedIpEntryTest, TheAddressIsWhatWasTyped)
{
    const ClickedAddressCase& c = GetParam();
    ASSERT_EQ(Inside().controls.ipAddress->GetWindowText(), QStringLiteral("0.0.0.0"));
    vzsim::ClearTrace();
    if (c.inDialog) {
        const QString title = RunSettings([&](ui::Dialog& d) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
            ClickAndType(*d.Item<VzIpAddr>(CDta160AdapterSettingsDlg::IDC_MULTICAST_ADDRESS), c);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(Shown(*d.Item<VzIpAddr>(CDta160AdapterSettingsDlg::IDC_MULTICAST_ADDRESS)), c.address);
        });
        ASSERT_FALSE(title.isEmpty());
    } else {
        ClickAndType(*Inside().controls.ipAddress, c);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    EXPECT_EQ(Shown(*Inside().controls.ipAddress), c.address);
    EXPECT_EQ(RecordAddress(), c.address);
    const std::string port = std::to_string(GetSettingsStore().GetIpParameters()->port);
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_" + c.address + ":" + port);
    EXPECT_NE(TracedCalls("VzInpChannel::SetIpPars").find(std::string("(") + c.address + ":" + port + ","),
              std::string::npos)
        << TracedCalls("VzInpChannel::SetIpPars");
}

INSTANTIATE_TEST_SUITE_P(FreshPort, ClickedIpEntryTest,
                         testing::Values(ClickedAddressCase{false, 0, true, "127.1.2.3", "127.1.2.3"},
                                         ClickedAddressCase{false, 0, false, "127.1.2.3", "127.1.2.3"},
                                         ClickedAddressCase{false, 1, true, "5.6.7", "0.5.6.7"},
                                         // Zeros typed first are no digits of the octet.
                                         ClickedAddressCase{false, 0, true, "0.00.010.3", "0.0.10.3"},
                                         // After the move by itself, Tab moves no further and
                                         // Backspace takes the digit just typed.
                                         ClickedAddressCase{false, 0, true, "127\t1\t2\t3", "127.1.2.3"},
                                         ClickedAddressCase{false, 0, true, "128\b7.1.2.3", "127.1.2.3"},
                                         ClickedAddressCase{false, 1, true, "255\t9", "0.255.9.0"},
                                         ClickedAddressCase{true, 0, true, "10.1.2.3", "10.1.2.3"},
                                         ClickedAddressCase{true, 0, false, "127.1.2.3", "127.1.2.3"},
                                         ClickedAddressCase{true, 3, true, "9", "0.0.0.9"},
                                         ClickedAddressCase{true, 0, true, "127\t1\t2\t3", "127.1.2.3"},
                                         ClickedAddressCase{true, 0, true, "128\b7.1.2.3", "127.1.2.3"}));

// The UDP port of IP ports other than port 4: leaving the field applies it
// as Enter does, so what the window shows is what is received and stored.
class TypedUdpPortTest : public AdapterSettingsWindow, public testing::WithParamInterface<const char*> {
protected:
    std::string PortKey() const override { return GetParam(); }
    void SetUp() override
    {
        AdapterSettingsWindow::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
};

TEST_P(TypedUdpPortTest, LeavingTheFieldAndEnterBothApplyThePort)
{
    Inside().controls.ipAddress->SetWindowText(QStringLiteral("239.1.2.3"));
    struct Case {
        const char* port;
        Qt::Key leaveBy;
    };
    for (const Case& c : {Case{"6000", Qt::Key_Tab}, Case{"6001", Qt::Key_Return}, Case{"5000", Qt::Key_Tab}}) {
        SCOPED_TRACE(std::string(c.port) + (c.leaveBy == Qt::Key_Tab ? " then Tab" : " then Enter"));
        vzsim::ClearTrace();
        QTest::mouseClick(Inside().controls.frequencyEdit, Qt::LeftButton);
        ASSERT_TRUE(Inside().controls.frequencyEdit->hasFocus());
        QTest::keySequence(Inside().controls.frequencyEdit, QKeySequence::SelectAll);
        TypeKeys(c.port);
        QTest::keyClick(QApplication::focusWidget(), c.leaveBy);
        EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY).toStdString(), c.port);
        EXPECT_EQ(std::to_string(GetSettingsStore().GetIpParameters()->port), c.port);
        EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.3:" + c.port);
        EXPECT_NE(TracedCalls("VzInpChannel::SetIpPars").find(std::string("(239.1.2.3:") + c.port + ","),
                  std::string::npos)
            << TracedCalls("VzInpChannel::SetIpPars");
    }
}

INSTANTIATE_TEST_SUITE_P(IpPorts, TypedUdpPortTest,
                         testing::Values("4702110000_01", "4702110000_02", "4702125000_01", "4702125000_02",
                                         "4702162000_02", "4702160000_04"));
