// Scanning, attaching devices and ports, exclusivity and descriptor texts.
#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Checks how adapters and their ports are found, attached and released in the simulator, through
// the same VzDevice and VzInpChannel calls a program uses. A device is attached by serial number
// first, then a channel to one of its ports; the channel gives the port back by Detach or in its
// destructor. The set of adapters is shared by the whole process, so the fixture resets it before
// and after each test, also undoing any description a test loaded. The two serial numbers belong
// to the built-in set.
constexpr std::int64_t kAsi = 4702145000;
constexpr std::int64_t kSat = 4702137000;

class VzSimAttach : public ::testing::Test {
protected:
    void SetUp() override { vzsim::Reset(); }
    void TearDown() override { vzsim::Reset(); }
};

TEST_F(VzSimAttach, ScanFindsEveryInputKindOfTheBuiltInSet)
{
    std::vector<VzHwFuncDesc> d(100);
    int n = 0;
    ASSERT_EQ(VzScanHwFuncs(d.data(), 100, n, 1, 1, 0), VOREZ_OK);
    ASSERT_GT(n, 0);
    std::set<int> caps, types;
    bool network = false;
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(d[i].channelType & VZ_CHTYPE_INPUT);
        types.insert(d[i].typeNumber);
        network = network || (d[i].category == VZ_CAT_NETWORK && d[i].typeNumber == 99999);
        // Collects the capabilities of all ports in one set, so each one asked for below needs
        // just a single port that has it.
        for (int c = 0; c < 256; ++c)
            if (d[i].caps.Has(c))
                caps.insert(c);
    }
    for (int c : {VZ_CAP_ASI,   VZ_CAP_SPI,   VZ_CAP_SDI,   VZ_CAP_HDSDI, VZ_CAP_3GSDI, VZ_CAP_AVENC, VZ_CAP_IP,
                  VZ_CAP_DEMOD, VZ_CAP_DVBT,  VZ_CAP_DVBT2, VZ_CAP_DVBC2, VZ_CAP_ATSC,  VZ_CAP_QAMB,  VZ_CAP_DVBS2,
                  VZ_CAP_LNB,   VZ_CAP_ISDBT, VZ_CAP_IQ,    VZ_CAP_DAB,   VZ_CAP_T2MI,  VZ_CAP_L3})
        EXPECT_TRUE(caps.count(c)) << "no port with capability " << c << " (" << VzCapName(c) << ")";
    for (int t : {234, 2137, 2160})
        EXPECT_TRUE(types.count(t)) << "no device of type " << t;
    EXPECT_TRUE(network);

    int few = 0;
    // Room for two entries is too little. The call reports that, and few becomes 2, the entries
    // that fit and not the number there are.
    EXPECT_EQ(VzScanHwFuncs(d.data(), 2, few), VOREZ_E_BUF_TOO_SMALL);
    EXPECT_EQ(few, 2);
}

TEST_F(VzSimAttach, DescriptorTextsByKind)
{
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(kSat), VOREZ_OK);
    VzHwFuncDesc desc;
    ASSERT_EQ(dev.GetDescriptor(2, desc), VOREZ_OK);
    // One descriptor, asked for each kind of text. The two TYPE_ kinds with a port or location put
    // the type name in front of it.
    struct Row {
        int kind;
        const char* text;
    } rows[] = {
        {VZ_DESC_TYPE_PORT, "VZA-2137 port 2"},
        {VZ_DESC_TYPE_LOCATION, "VZA-2137 at PCIe bus 6, slot 0"},
        {VZ_DESC_IF_LONG, "DVB-S2"},
        {VZ_DESC_IF_SHORT, "DVB-S2"},
        {VZ_DESC_TYPE_NAME, "VZA-2137"},
        {VZ_DESC_LOCATION, "PCIe bus 6, slot 0"},
    };
    for (const auto& r : rows) {
        char buf[64];
        ASSERT_EQ(VzDescText(desc, r.kind, buf, sizeof buf), VOREZ_OK) << r.kind;
        EXPECT_STREQ(buf, r.text) << r.kind;
    }
    // Five bytes hold four characters and the terminator, so "VZA-2137 port 2" becomes "VZA-", and
    // the cut still counts as success.
    char small[5];
    ASSERT_EQ(VzDescText(desc, VZ_DESC_TYPE_PORT, small, sizeof small), VOREZ_OK);
    EXPECT_STREQ(small, "VZA-") << "a long text is cut to the buffer";
    char buf[64];
    EXPECT_EQ(VzDescText(desc, 99, buf, sizeof buf), VOREZ_E_INVALID_ARG);
    // Only the serial changes, to one that no adapter has; the same descriptor gave "DVB-S2"
    // before.
    desc.serial = 12345;
    EXPECT_EQ(VzDescText(desc, VZ_DESC_IF_LONG, buf, sizeof buf), VOREZ_E_NO_SUCH_DEVICE);
}

TEST_F(VzSimAttach, DeviceAttachAndIdentity)
{
    VzDevice dev;
    // A failed attach leaves the object unattached, which the firmware call then reports.
    EXPECT_EQ(dev.AttachToSerial(1), VOREZ_E_NO_SUCH_DEVICE);
    EXPECT_FALSE(dev.IsAttached());
    int fw = 0;
    EXPECT_EQ(dev.GetFirmwareVersion(fw), VOREZ_E_NOT_ATTACHED);
    ASSERT_EQ(dev.AttachToSerial(kSat), VOREZ_OK);
    // Refused because this object is already attached, even though the serial is the same; a
    // second object may attach to it, as shown below.
    EXPECT_EQ(dev.AttachToSerial(kSat), VOREZ_E_ATTACHED);
    ASSERT_EQ(dev.GetFirmwareVersion(fw), VOREZ_OK);
    EXPECT_EQ(fw, 7);
    std::string v;
    ASSERT_EQ(dev.VpdRead("PN", v), VOREZ_OK);
    EXPECT_EQ(v, "VZA-2137");
    ASSERT_EQ(dev.VpdRead("SN", v), VOREZ_OK);
    EXPECT_EQ(v, "4702137000");
    EXPECT_EQ(dev.VpdRead("ZZ", v), VOREZ_E_NOT_SUPPORTED);
    // Attaching is not exclusive at device level.
    VzDevice other;
    EXPECT_EQ(other.AttachToSerial(kSat), VOREZ_OK);
    ASSERT_EQ(dev.Detach(), VOREZ_OK);
    EXPECT_EQ(dev.Detach(), VOREZ_E_NOT_ATTACHED);
}

TEST_F(VzSimAttach, ExclusivePortAttachIsRefusedWhileHeld)
{
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
    VzInpChannel a, b, probe;
    ASSERT_EQ(a.AttachToPort(dev, 1, true, false), VOREZ_OK);
    // The two refusals differ: a channel that is itself attached gets VOREZ_E_ATTACHED, while
    // another channel gets VOREZ_E_IN_USE, whether or not it asks for exclusive use.
    EXPECT_EQ(a.AttachToPort(dev, 1), VOREZ_E_ATTACHED);
    EXPECT_EQ(b.AttachToPort(dev, 1, true, false), VOREZ_E_IN_USE);
    EXPECT_EQ(b.AttachToPort(dev, 1, false, false), VOREZ_E_IN_USE);
    EXPECT_EQ(probe.AttachToPort(dev, 1, false, true), VOREZ_OK) << "a probe never holds the port";
    EXPECT_EQ(b.AttachToPort(dev, 2), VOREZ_OK) << "other ports are free";
    ASSERT_EQ(a.Detach(VZ_DETACH_INSTANT), VOREZ_OK);
    VzInpChannel c;
    // The probe is still attached at this point and does not stand in the way.
    EXPECT_EQ(c.AttachToPort(dev, 1), VOREZ_OK);
    EXPECT_EQ(a.Detach(VZ_DETACH_INSTANT), VOREZ_E_NOT_ATTACHED);
    EXPECT_EQ(c.AttachToPort(dev, 1), VOREZ_E_ATTACHED);
    VzInpChannel d;
    EXPECT_EQ(d.AttachToPort(dev, 9), VOREZ_E_NO_SUCH_PORT);
    VzDevice none;
    // The device object was never attached, and that is reported instead of a missing port.
    EXPECT_EQ(d.AttachToPort(none, 1), VOREZ_E_NOT_ATTACHED);
}

TEST_F(VzSimAttach, PortHeldByAnotherProgramAndReleasedOnDestruction)
{
    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
    // Plays another program that takes the port; the same call with false lets it go.
    ASSERT_TRUE(vzsim::HoldPort(kAsi, 1, true));
    VzInpChannel ch;
    EXPECT_EQ(ch.AttachToPort(dev, 1), VOREZ_E_IN_USE);
    ASSERT_TRUE(vzsim::HoldPort(kAsi, 1, false));
    {
        VzInpChannel scoped;
        ASSERT_EQ(scoped.AttachToPort(dev, 1), VOREZ_OK);
        // Moves the port out of idle, so that reading idle further down proves the detach changed
        // it. The scope ends without a Detach call, leaving that to the destructor.
        ASSERT_EQ(scoped.SetRxControl(VZ_RXCTRL_RCV), VOREZ_OK);
    }
    ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK) << "the destructor detached";
    int ctrl = -1;
    ASSERT_EQ(ch.GetRxControl(ctrl), VOREZ_OK);
    EXPECT_EQ(ctrl, VZ_RXCTRL_IDLE) << "the last detach idled the port";
}

TEST_F(VzSimAttach, ChannelsOutliveTheirDeviceObjectButNotAReload)
{
    VzInpChannel ch;
    {
        VzDevice dev;
        ASSERT_EQ(dev.AttachToSerial(kAsi), VOREZ_OK);
        ASSERT_EQ(ch.AttachToPort(dev, 1), VOREZ_OK);
        // The channel keeps working without the device it was attached through, as the FIFO call
        // below shows.
        ASSERT_EQ(dev.Detach(), VOREZ_OK);
    }
    int load = -1;
    EXPECT_EQ(ch.GetFifoLoad(load), VOREZ_OK);
    std::string err;
    // Loading a description replaces the whole set, so the adapter under ch disappears while ch is
    // attached.
    ASSERT_TRUE(vzsim::LoadConfigText("[device 5]\ntype = 2145\nport 1 = ASI asi\n", &err)) << err;
    EXPECT_EQ(ch.GetFifoLoad(load), VOREZ_E_NOT_ATTACHED) << "the adapter is gone";
    // Detach still succeeds although other calls now say not attached, so closing down needs no
    // special case for a lost adapter.
    EXPECT_EQ(ch.Detach(VZ_DETACH_NORMAL), VOREZ_OK);
}

TEST_F(VzSimAttach, DriverCompatibility)
{
    EXPECT_EQ(VzCheckDriverCompatibility(), VOREZ_OK);
    std::string err;
    // A description with no device in it is accepted.
    ASSERT_TRUE(vzsim::LoadConfigText("[simulator]\ndriver-compatible = no\n", &err)) << err;
    EXPECT_EQ(VzCheckDriverCompatibility(), VOREZ_E_DRIVER_INCOMP);
    EXPECT_STREQ(VzResultName(VzCheckDriverCompatibility()), "VOREZ_E_DRIVER_INCOMP");
}

TEST_F(VzSimAttach, ResultNames)
{
    // Codes are written as numbers, so a constant that changes its value is noticed. A number that
    // is no code, such as -5, still gets a name.
    const std::pair<int, const char*> rows[] = {
        {0, "VOREZ_OK"},
        {4096, "VOREZ_E_ATTACHED"},
        {4119, "VOREZ_E_NOT_SUPPORTED"},
        {4125, "VOREZ_E_DRIVER_INCOMP"},
        {4270, "VOREZ_E_INVALID_PORT"},
        {4273, "VOREZ_E_INVALID_IP_ADDR"},
        {VOREZ_E_TIMEOUT, "VOREZ_E_TIMEOUT"},
        {-5, "VOREZ_E_UNKNOWN"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_STREQ(VzResultName(code), name) << code;
}

} // namespace
