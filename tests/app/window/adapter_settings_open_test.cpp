// Adapter > Settings in the real window opens the dialog of the selected
// port's device type and port number, and is enabled exactly where one opens.
#include "support/AdapterSettingsFixture.h"

#include "engine/adapters/AdapterManager.h"

#include <algorithm>

namespace {

using namespace testsupport;

struct OpenCase {
    const char* port; // the profile's "%lld_%.2d"
    int type;
    const char* title; // empty: no dialog
};

// The port under test is the parameter, so each row gets a window of its own set to that port.
class AdapterSettingsOpenTest : public AdapterSettingsWindow, public testing::WithParamInterface<OpenCase> {
protected:
    std::string PortKey() const override { return GetParam().port; }
};

TEST_P(AdapterSettingsOpenTest, OpensTheDialogOfThePortsDeviceType)
{
    const OpenCase& c = GetParam();
    AdapterManager& manager = AdapterManager::GetInstance();
    // If another port were selected, the title would be judged against the wrong row, so these two
    // stop the test first.
    ASSERT_EQ(manager.GetDeviceType(), c.type);
    ASSERT_EQ(AdapterManager::PortKey(*manager.GetSelectedFunction()), c.port);
    // A row without a title expects the command to be disabled and RunSettings to return an empty
    // title.
    const bool opens = *c.title != '\0';
    EXPECT_EQ(SettingsEnabled(), opens);
    EXPECT_EQ(RunSettings(), QString::fromLatin1(c.title));
}

// The device type alone does not decide: type 2110 opens the VZA-2162 dialog on port 01 and the
// VZA-160/2160 one on port 02, while type 160 opens one on port 04 and none on 01.
const OpenCase kCases[] = {
    {"4700160000_04", 160, "VZA-160/2160 Adapter Settings"},   {"4700160000_01", 160, ""},
    {"4702160000_04", 2160, "VZA-160/2160 Adapter Settings"},  {"4702160000_01", 2160, ""},
    {"4799999000_01", 99999, "VZA-160/2160 Adapter Settings"}, {"4702110000_01", 2110, "VZA-2162 Adapter Settings"},
    {"4702110000_02", 2110, "VZA-160/2160 Adapter Settings"},  {"4702125000_01", 2125, "VZA-2162 Adapter Settings"},
    {"4702125000_02", 2125, "VZA-160/2160 Adapter Settings"},  {"4702162000_01", 2162, "VZA-2162 Adapter Settings"},
    {"4702162000_02", 2162, "VZA-160/2160 Adapter Settings"},  {"4702135000_01", 2135, "VZA-2135 Adapter Settings"},
    {"4700235000_01", 235, "VZU-235 Adapter Settings"},        {"4700234000_01", 234, "VZU-234 Adapter Settings"},
};

INSTANTIATE_TEST_SUITE_P(Ports, AdapterSettingsOpenTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<OpenCase>& info) {
                             // GoogleTest needs unique names of plain characters, so the
                             // underscore goes: "4700160000_04" becomes "Port470016000004". A port
                             // listed twice would clash.
                             std::string name = info.param.port;
                             name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
                             return "Port" + name;
                         });

} // namespace
