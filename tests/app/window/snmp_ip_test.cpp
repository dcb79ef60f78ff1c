// test-label: snmp ip threads
// The IP reception variables on the network port, set and read by a
// manager through snmp-service: the reception record, the window's IP
// controls and the profile follow; the window's title names the instance.
#include "support/SnmpWindowTest.h"

#include "common/FreePort.h"

#include "KelvraDlgIds.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "snmp_link/SnmpProcessingThread.h"

#include <vorez/VzTsIpPars.h>

#include <gmock/gmock.h>

using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

using namespace testsupport;

constexpr const char* kIp = ".1.3.6.1.4.1.47251.4.1.2.1.4.";

class SnmpIpTest : public SnmpWindowTest {
protected:
    std::string PortKey() const override { return "4799999000_01"; }
    testsupport::CommandResult SetIp(const std::string& n, char type, const std::string& value)
    {
        return Set("2.1.4." + n, type, value);
    }
    // A port of its own: a record on it binds the port (the address
    // 0.0.0.0 included, where a port in use elsewhere would be refused).
    const int port = testsupport::FreeUdpPort();
    const std::string portText = std::to_string(port);
};

TEST_F(SnmpIpTest, TheIpVariablesSetTheReceptionRecordTheControlsAndTheProfile)
{
    // The port first: the record holds none yet, and a record without one is refused.
    ASSERT_EQ(SetIp("3", 'i', portText).exitCode, 0);
    ASSERT_EQ(SetIp("2", 's', "239.1.2.3").exitCode, 0);
    ASSERT_EQ(SetIp("4", 'i', "1").exitCode, 0);
    ASSERT_EQ(SetIp("5", 's', "10.0.0.9").exitCode, 0);
    ASSERT_EQ(SetIp("6", 'i', "7000").exitCode, 0);
    // Last: an entry of address or port makes the protocol automatic again.
    ASSERT_EQ(SetIp("1", 'i', "1").exitCode, 0); // RTP

    const VzTsIpPars& ip = *GetSettingsStore().GetIpParameters();
    EXPECT_EQ(std::vector<int>(ip.ip, ip.ip + 4), (std::vector<int>{239, 1, 2, 3}));
    EXPECT_EQ(ip.port, port);
    EXPECT_EQ(ip.protocol, VZ_IP_PROTO_RTP);
    EXPECT_EQ(ip.fecMode, VZ_IP_FEC_ON);
    EXPECT_EQ(std::vector<int>(ip.srcIp, ip.srcIp + 4), (std::vector<int>{10, 0, 0, 9}));
    EXPECT_EQ(ip.srcPort, 7000);
    std::uint8_t f[4] = {};
    Inside().controls.ipAddress->GetAddress(f[0], f[1], f[2], f[3]);
    EXPECT_EQ(std::vector<int>(f, f + 4), (std::vector<int>{239, 1, 2, 3}));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY).trimmed().toStdString(), portText);
    EXPECT_EQ(dlg->ComboGetLBText(IDC_CHANNEL, dlg->ComboGetCurSel(IDC_CHANNEL)).toStdString(), "RTP");
    // The port's section holds the whole set; the source has its own section.
    EXPECT_EQ(ProfileSection::ReadIntIn(PortKey(), "VZIP FEC Mode"), 1);
    EXPECT_EQ(ProfileSection::ReadIntIn(PortKey(), "VZIP Source Filter Address (BYTE3)"), 9);
    EXPECT_EQ(ProfileSection::ReadIntIn(PortKey(), "VZIP Source Filter Port"), 7000);
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.3:" + portText);

    const testsupport::CommandResult walk = world->Run("snmpwalk", "2c", "public", {".1.3.6.1.4.1.47251.4.1.2.1.4"});
    EXPECT_THAT(walk.output, HasSubstr(std::string(kIp) + "1 = INTEGER: 1\n"));
    EXPECT_THAT(walk.output, HasSubstr(std::string(kIp) + "2 = STRING: \"239.1.2.3\""));
    EXPECT_THAT(walk.output, HasSubstr(std::string(kIp) + "3 = INTEGER: " + portText));
    EXPECT_THAT(walk.output, HasSubstr(std::string(kIp) + "4 = INTEGER: 1"));
    EXPECT_THAT(walk.output, HasSubstr(std::string(kIp) + "5 = STRING: \"10.0.0.9\""));
    EXPECT_THAT(walk.output, HasSubstr(std::string(kIp) + "6 = INTEGER: 7000"));

    // Refused: nothing applied or stored.
    for (const auto& [n, value] :
         std::vector<std::pair<std::string, std::string>>{{"2", "1.2.3"}, {"5", "1.2.3.4.5"}}) {
        const testsupport::CommandResult r = SetIp(n, 's', value);
        EXPECT_THAT(r.output, HasSubstr("wrongValue")) << value;
    }
    const testsupport::CommandResult protocol = SetIp("1", 'i', "3");
    EXPECT_THAT(protocol.output, HasSubstr("wrongValue"));
    // The combo box lists protocols here, not capture methods: reading the
    // capture method leaves the stored one alone.
    GetSettingsStore().SetSdiCaptureMethod(2);
    EXPECT_THAT(world->Run("snmpget", "2c", "public", {".1.3.6.1.4.1.47251.4.1.2.1.3.3"}).output,
                HasSubstr("INTEGER: 1"));
    EXPECT_EQ(GetSettingsStore().GetSdiCaptureMethod(), 2);
    EXPECT_EQ(ip.ip[2], 2);
    EXPECT_EQ(ip.srcIp[3], 9);
    EXPECT_EQ(ip.protocol, VZ_IP_PROTO_RTP);
}

TEST_F(SnmpIpTest, TheTitleNamesTheInstanceOnceConnected)
{
    ASSERT_TRUE(Until([&] { return dlg->windowTitle().startsWith(QStringLiteral("1. KELVRA - ")); }))
        << dlg->windowTitle().toStdString();
}

// On a record that holds no port yet the address alone cannot be applied:
// refused, nothing stored; the manager gives the port first.
TEST_F(SnmpIpTest, TheAddressAloneIsRefusedWhileTheRecordHasNoPort)
{
    const testsupport::CommandResult r = SetIp("2", 's', "239.1.2.3");
    EXPECT_THAT(r.output, HasSubstr("wrongValue"));
    const VzTsIpPars& ip = *GetSettingsStore().GetIpParameters();
    EXPECT_EQ(std::vector<int>(ip.ip, ip.ip + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(ProfileSection::Get().find("239.1.2.3"), std::string::npos) << ProfileSection::Get();
    ASSERT_EQ(SetIp("3", 'i', portText).exitCode, 0);
    ASSERT_EQ(SetIp("2", 's', "239.1.2.3").exitCode, 0);
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.2.3:" + portText);
}

// A port whose source is stored: the window starts on it, and a manager
// may change the address alone.
class SnmpStoredIpTest : public SnmpIpTest {
protected:
    std::string PortSectionLines() const override
    {
        return "VZIP Multicast Address (BYTE0)=i:239\nVZIP Multicast Address (BYTE1)=i:1\n"
               "VZIP Multicast Address (BYTE2)=i:1\nVZIP Multicast Address (BYTE3)=i:9\n"
               "VZIP Multicast Port=i:" +
               portText + "\n" + SnmpIpTest::PortSectionLines();
    }
};

TEST_F(SnmpStoredIpTest, TheStoredSourceIsAnsweredAndTheAddressAloneCanBeSet)
{
    EXPECT_THAT(world->Run("snmpget", "2c", "public", {std::string(kIp) + "2", std::string(kIp) + "3"}).output,
                AllOf(HasSubstr("STRING: \"239.1.1.9\""), HasSubstr("INTEGER: " + portText)));
    const testsupport::CommandResult r = SetIp("2", 's', "239.1.1.10");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const VzTsIpPars& ip = *GetSettingsStore().GetIpParameters();
    EXPECT_EQ(std::vector<int>(ip.ip, ip.ip + 4), (std::vector<int>{239, 1, 1, 10}));
    EXPECT_EQ(ip.port, port);
    std::uint8_t f[4] = {};
    Inside().controls.ipAddress->GetAddress(f[0], f[1], f[2], f[3]);
    EXPECT_EQ(std::vector<int>(f, f + 4), (std::vector<int>{239, 1, 1, 10}));
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY).trimmed().toStdString(), portText);
    EXPECT_EQ(ProfileSection::Get(), PortKey() + "_239.1.1.10:" + portText);
}

} // namespace
