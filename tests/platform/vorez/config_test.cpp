// The description-file parser: a good description, and every kind of error
// reported as "name:line: reason" with nothing changed.
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <vorez/VzSim.h>
#include <vorez/vorez.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Feeds descriptions to the simulator's parser and checks the adapters that result as well as the
// exact error texts. They come in as text, as a file, or as a file named by an environment
// variable that Reset(true) reads; ListInputPorts and the device calls then show which set is in
// force. A good description replaces the whole set, and a bad text leaves it alone. The set is
// shared by the whole process, so each test starts and ends with a reset.
class VzSimConfig : public ::testing::Test {
protected:
    void SetUp() override { vzsim::Reset(); }
    void TearDown() override { vzsim::Reset(); }
};

TEST_F(VzSimConfig, DescribedDevicesReplaceTheBuiltInSet)
{
    const char* text = R"(# two adapters
[device 77]
type = 2137
firmware = 12
location = test rig
vpd PN = VZA-2137
port 1 = DVB-S2 rf DVB-S LNB
port 1 rate = 12345678
port 2 = DVB-S2 rf
port 2 direction = disabled

[device 78]
type = 99999
category = network
name = Net
port 1 = IP ip
)";
    std::string err;
    ASSERT_TRUE(vzsim::LoadConfigText(text, &err, "rig.ini")) << err;
    const auto ports = vzsim::ListInputPorts();
    // Two ports of device 77 and one of device 78: the disabled port is listed too, though it
    // cannot be used for input.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].serial, 77);
    EXPECT_EQ(ports[0].interfaceName, "DVB-S2");
    EXPECT_EQ(ports[0].kinds, std::vector<std::string>{"rf"});
    EXPECT_EQ(ports[2].kinds, std::vector<std::string>{"ip"});

    VzDevice dev;
    ASSERT_EQ(dev.AttachToSerial(77), VOREZ_OK);
    VzCaps caps;
    ASSERT_EQ(dev.GetPortCaps(1, caps), VOREZ_OK);
    // The port line names rf, DVB-S and LNB, but DVB-S2 and demodulation are expected as well: a
    // port can have more than the words after its interface.
    EXPECT_TRUE(caps.Has(VZ_CAP_DVBS) && caps.Has(VZ_CAP_DVBS2) && caps.Has(VZ_CAP_LNB) && caps.Has(VZ_CAP_DEMOD));
    EXPECT_FALSE(caps.Has(VZ_CAP_ASI));
    // -1 has all bits set, so the input bit can only be clear below if the call wrote dir.
    int dir = -1;
    ASSERT_EQ(dev.GetIoDirection(2, dir), VOREZ_OK);
    EXPECT_EQ(dir & VZ_IODIR_INPUT, 0);
    VzHwFuncDesc d;
    ASSERT_EQ(dev.GetDescriptor(1, d), VOREZ_OK);
    EXPECT_EQ(VzDescString(d, VZ_DESC_TYPE_NAME), "VZA-2137");
    VzDevice net;
    ASSERT_EQ(net.AttachToSerial(78), VOREZ_OK);
    ASSERT_EQ(net.GetDescriptor(1, d), VOREZ_OK);
    EXPECT_EQ(d.category, VZ_CAT_NETWORK);
    EXPECT_EQ(VzDescString(d, VZ_DESC_TYPE_NAME), "Net");
}

TEST_F(VzSimConfig, ErrorsNameTheLineAndTheReason)
{
    struct Row {
        const char* text;
        const char* error;
    } rows[] = {
        {"[device x]\n", "t.ini:1: device serial number must be a positive integer, not 'x'"},
        {"[gadget 1]\n", "t.ini:1: unknown section '[gadget 1]' (expected [simulator] or [device SERIAL])"},
        {"[device 1\n", "t.ini:1: section header without closing ']'"},
        {"type = 5\n", "t.ini:1: 'type' outside a [device SERIAL] section"},
        {"[device 1]\ntype 5\n", "t.ini:2: expected 'key = value'"},
        {"[device 1]\ntype = 2137\ncolour = red\n", "t.ini:3: unknown device setting 'colour'"},
        {"[device 1]\ntype = 2137\nport 1 = ASI wobble\n", "t.ini:3: unknown input kind or capability 'wobble'"},
        {"[device 1]\ntype = 2137\nport 1 rate = 100\n",
         "t.ini:3: port 1 is not declared yet ('port 1 = INTERFACE KIND...')"},
        {"[device 1]\ntype = 2137\nport 1 = ASI asi\nport 1 packet = 190\n", "t.ini:4: packet must be 188 or 204"},
        {"[device 1]\ntype = 2137\nport 1 = ASI asi\nport 1 = ASI asi\n", "t.ini:4: port 1 is declared twice"},
        {"[device 1]\ntype = 2137\nport 1 = ASI asi\nport 1 source = file:/no/such/file\n",
         "t.ini:4: cannot play '/no/such/file': not a readable, non-empty file"},
        {"[device 1]\ntype = 2137\nport 1 = DVB-S2 rf DVB-S L3\nport 1 l3-record = 2048\n",
         "t.ini:4: l3-record must be a whole number of 188-byte units, from 188 to 65424 bytes"},
        {"[device 1]\ntype = 2137\nport 1 = DAB dab\nport 1 dab-service = 1, mpeg, 130, X\n",
         "t.ini:4: DAB bit rate must be a multiple of 8 from 8 to 384 kbit/s"},
        {"[device 1]\nport 1 = ASI asi\n", "t.ini:1: device 1 has no type"},
        {"[device 1]\ntype = 5\n", "t.ini:1: device 1 has no port"},
        {"[device 1]\ntype = 5\nport 1 = ASI asi\n\n[device 1]\n",
         "t.ini:5: device 1 is described twice (first at line 1)"},
        {"[simulator]\ndriver-compatible = maybe\n", "t.ini:2: expected yes or no"},
    };
    for (const auto& r : rows) {
        std::string err;
        // "t.ini" is only the name put in front of the message; no such file is opened.
        EXPECT_FALSE(vzsim::LoadConfigText(r.text, &err, "t.ini")) << r.text;
        EXPECT_EQ(err, r.error) << r.text;
    }
    // Nothing changed: the built-in set is still there.
    EXPECT_GT(vzsim::ListInputPorts().size(), 10u);
}

TEST_F(VzSimConfig, EnvironmentFileIsReadAndABadOneGivesNoAdapters)
{
    const testsupport::TempDir temp("vzcfg");
    const std::string dir = temp.path();
    const std::string good = dir + "/good.ini";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before Reset reads it.
    std::ofstream(good) << "[device 9]\ntype = 2145\nport 1 = ASI asi\n";
    ASSERT_EQ(setenv("VOREZ_SIM_CONFIG", good.c_str(), 1), 0);
    vzsim::Reset(true);
    auto ports = vzsim::ListInputPorts();
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].serial, 9);
    const std::string bad = dir + "/bad.ini";
    std::ofstream(bad) << "[device 9]\ntype = 2145\nport 1 = ASI teapot\n";
    // The last argument lets setenv replace the earlier value; with 0 the path of the good file
    // would stay.
    ASSERT_EQ(setenv("VOREZ_SIM_CONFIG", bad.c_str(), 1), 0);
    vzsim::Reset(true);
    // Unlike a bad text given to LoadConfigText, a bad file from the environment leaves no
    // adapters at all, neither the previous ones nor the built-in set.
    EXPECT_TRUE(vzsim::ListInputPorts().empty());
    std::string err;
    // Loading the same file directly yields the reason, which Reset does not return.
    EXPECT_FALSE(vzsim::LoadConfigFile(bad, &err));
    EXPECT_EQ(err, bad + ":3: unknown input kind or capability 'teapot'");
    // A file that cannot be opened is reported by path and system message, without a line number.
    EXPECT_FALSE(vzsim::LoadConfigFile(dir + "/missing.ini", &err));
    EXPECT_EQ(err, dir + "/missing.ini: No such file or directory");
    EXPECT_FALSE(vzsim::LoadConfigFile(dir, &err));
    EXPECT_EQ(err, dir + ": is a directory, not a description file");
    // Otherwise the variable would still name a file in the temporary directory after that is
    // gone, and later tests in this process would see it.
    unsetenv("VOREZ_SIM_CONFIG");
}

TEST_F(VzSimConfig, BuiltInSetParses)
{
    // The built-in set is itself a description text and goes through the same parser; a mistake in
    // it is printed with its line.
    std::string err;
    ASSERT_TRUE(vzsim::LoadConfigText(vzsim::BuiltInConfig(), &err)) << err;
}

} // namespace
