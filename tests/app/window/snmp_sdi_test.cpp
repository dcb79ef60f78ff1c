// test-label: snmp threads
// The SDI variables through snmp-service on ports with and without SDI: the
// SDI mode set as the operator's check box sets it (check box, store,
// profile), the reserved variables refusing values only in SDI mode, the
// picture's lines of the port.
#include "support/SnmpWindowTest.h"

#include "KelvraDlgIds.h"
#include "engine/settings/SettingsStore.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {

using namespace testsupport;

// An ASI port that also receives SDI.
class SnmpSdiTest : public SnmpWindowTest {
protected:
    std::string PortKey() const override { return "4702145000_02"; }

    // A SET that the recorder refuses, in both versions' words.
    void ExpectRefused(const std::string& path, const std::string& value)
    {
        for (const char* version : {"2c", "1"}) {
            const testsupport::CommandResult r = Set(path, 'i', value, version);
            EXPECT_NE(r.exitCode, 0) << path << " = " << value;
            EXPECT_THAT(r.output, HasSubstr(std::string(version) == "1" ? "badValue" : "wrongValue"))
                << path << " = " << value;
        }
    }
    void ExpectAccepted(const std::string& path, const std::string& value)
    {
        const testsupport::CommandResult r = Set(path, 'i', value);
        EXPECT_EQ(r.exitCode, 0) << path << " = " << value << "\n" << r.output;
    }
};

// A port that receives nothing but SDI.
class SnmpSdiOnlyTest : public SnmpSdiTest {
protected:
    std::string PortKey() const override { return "4702154000_01"; }
};

// A port without SDI.
class SnmpNoSdiTest : public SnmpSdiTest {
protected:
    std::string PortKey() const override { return kPortSection; }
};

TEST_F(SnmpSdiTest, SdiModeIsSwitchedAsTheCheckBoxDoesAndTheReservedValuesAreCheckedInSdiModeOnly)
{
    SettingsStore& s = GetSettingsStore();
    ASSERT_FALSE(s.GetSdiMode());
    EXPECT_THAT(Get("2.1.3.1"), HasSubstr("INTEGER: 0"));
    // Outside SDI mode the reserved values change nothing and are not refused.
    for (const char* path : {"2.1.3.2", "2.1.3.4"})
        ExpectAccepted(path, "5");
    ExpectRefused("2.1.3.1", "2");
    EXPECT_FALSE(s.GetSdiMode());

    ExpectAccepted("2.1.3.1", "1");
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDI_CHECK), ui::BST_CHECKED);
    EXPECT_TRUE(s.GetSdiMode());
    EXPECT_FALSE(s.IsTsMode());
    EXPECT_EQ(Profile("SDI Mode"), 1);
    EXPECT_THAT(Get("2.1.3.1"), HasSubstr("INTEGER: 1"));
    // Not a transport stream any more.
    EXPECT_THAT(Get("2.1.2.1"), HasSubstr("INTEGER: 0"));

    // In SDI mode: 0 and 1 only, and nothing changes.
    const std::int32_t method = s.GetSdiCaptureMethod();
    for (const char* path : {"2.1.3.2", "2.1.3.3", "2.1.3.4"}) {
        ExpectRefused(path, "2");
        ExpectAccepted(path, "0");
        ExpectAccepted(path, "1");
    }
    EXPECT_EQ(s.GetSdiCaptureMethod(), method);
    EXPECT_THAT(Get("2.1.3.2"), HasSubstr("INTEGER: 0"));
    EXPECT_THAT(Get("2.1.3.3"), HasSubstr(std::string("INTEGER: ") + (method == 0 || method == 2 ? "1" : "0")));
    EXPECT_THAT(Get("2.1.3.4"), HasSubstr("INTEGER: 1"));
    EXPECT_TRUE(s.GetSdiMode());

    ExpectAccepted("2.1.3.1", "0");
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDI_CHECK), ui::BST_UNCHECKED);
    EXPECT_FALSE(s.GetSdiMode());
    EXPECT_TRUE(s.IsTsMode());
    EXPECT_EQ(Profile("SDI Mode"), 0);
    EXPECT_THAT(Get("2.1.3.1"), HasSubstr("INTEGER: 0"));
}

TEST_F(SnmpSdiOnlyTest, APortWithoutAsiStaysInSdiModeAndAnswersItsPictureLines)
{
    SettingsStore& s = GetSettingsStore();
    ASSERT_TRUE(s.GetSdiMode());
    EXPECT_THAT(Get("2.1.3.1"), HasSubstr("INTEGER: 1"));
    // The check box cannot be cleared on a port that receives only SDI.
    ExpectAccepted("2.1.3.1", "0");
    EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDI_CHECK), ui::BST_CHECKED);
    EXPECT_TRUE(s.GetSdiMode());
    EXPECT_THAT(Get("2.1.3.1"), HasSubstr("INTEGER: 1"));
    ExpectRefused("2.1.3.2", "3");

    // The port's 625-line picture, once the status refresh has read it.
    ASSERT_TRUE(Until([&] { return s.GetIoSubStandard() == 89; }, 20000)) << s.GetIoSubStandard();
    EXPECT_THAT(Get("2.1.3.7"), HasSubstr("INTEGER: 625"));
}

TEST_F(SnmpNoSdiTest, OnAPortWithoutSdiASetOfSdiModeChangesNothingAndSucceeds)
{
    SettingsStore& s = GetSettingsStore();
    for (const char* value : {"1", "0", "5"}) {
        ExpectAccepted("2.1.3.1", value);
        EXPECT_EQ(dlg->IsDlgButtonChecked(IDC_SDI_CHECK), ui::BST_UNCHECKED) << value;
        EXPECT_FALSE(s.GetSdiMode()) << value;
        EXPECT_TRUE(s.IsTsMode()) << value;
    }
    EXPECT_THAT(Get("2.1.3.1"), HasSubstr("INTEGER: 0"));
    EXPECT_THAT(Get("2.1.3.7"), HasSubstr("INTEGER: 0"));
}

} // namespace
