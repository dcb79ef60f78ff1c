// The tuning keys the window writes into a port's profile section: a profile
// written by an earlier build is read back into the controls, and tuning the
// same way now writes the same section, byte for byte.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "engine/settings/SettingsStore.h"

#include <fstream>
#include <sstream>

namespace {

using namespace testsupport;

// A cable, a multi-standard and an ATSC tuner: each family writes its own
// keys.
struct TuningCase {
    const char* port;
    const char* frequency;
    // As the window shows the profile again.
    int modulationEx;
    int optionShown;
};

void PrintTo(const TuningCase& c, std::ostream* os) { *os << c.port; }

const TuningCase kCases[] = {
    {"4702139000_01", "330.000", 1, 1}, {"4702131000_01", "474.000", 1, 1}, {"4700234000_01", "057.000", 1, 1}};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of one section, with the run's folder written as @DIR@.
std::string Section(const std::string& profile, const std::string& name, const std::string& folder)
{
    std::istringstream in(profile);
    std::string line, out;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + name + "]";
            continue;
        }
        if (!inside)
            continue;
        for (auto at = line.find(folder); at != std::string::npos; at = line.find(folder))
            line.replace(at, folder.size(), "@DIR@");
        out += line + "\n";
    }
    return out;
}

std::string Fixture() { return ReadFile(KELVRA_WINDOW_SUPPORT_DIR "/tuned_profile.conf"); }

} // namespace

class ProfileKeysTest : public WindowFixture, public testing::WithParamInterface<TuningCase> {
protected:
    std::string PortKey() const override { return GetParam().port; }

    // The second entry of each list and the case's frequency, as an operator
    // picks them.
    void Tune()
    {
        const TuningCase& c = GetParam();
        if (dlg->ComboGetCount(IDC_MODULATION) > 1) {
            dlg->ComboSetCurSel(IDC_MODULATION, 1);
            dlg->OnSelchangeModulation();
        }
        if (dlg->ComboGetCount(IDC_MODULATION_OPTION) > 1) {
            dlg->ComboSetCurSel(IDC_MODULATION_OPTION, 1);
            dlg->OnSelchangeModulationOption();
        }
        dlg->SetDlgItemText(IDC_FREQUENCY, QString::fromLatin1(c.frequency));
        dlg->OnKillfocusFrequency();
    }
};

TEST_P(ProfileKeysTest, TuningWritesTheSectionAnEarlierBuildWrote)
{
    Tune();
    const std::string port = GetParam().port;
    EXPECT_EQ(Section(ReadFile(dir.file("profile.conf")), port, dir.path()), Section(Fixture(), port, dir.path()));
}

// The window started on a profile an earlier build wrote.
class ProfileKeysLoadTest : public ProfileKeysTest {
protected:
    std::string ProfileText() const override
    {
        std::string text = Fixture();
        for (auto at = text.find("@DIR@"); at != std::string::npos; at = text.find("@DIR@"))
            text.replace(at, 5, dir.path());
        return text + "[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n";
    }
};

TEST_P(ProfileKeysLoadTest, TheControlsShowWhatAnEarlierBuildWrote)
{
    const TuningCase& c = GetParam();
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION), 1);
    EXPECT_EQ(Inside().modulationEx, c.modulationEx);
    EXPECT_EQ(dlg->ComboGetCurSel(IDC_MODULATION_OPTION), c.optionShown);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_FREQUENCY).toStdString(), c.frequency);
    EXPECT_EQ(GetSettingsStore().GetFrequencyKHz(), std::stoi(c.frequency) * 1000);
}

INSTANTIATE_TEST_SUITE_P(Tuners, ProfileKeysTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TuningCase>& info) { return std::string(info.param.port); });
INSTANTIATE_TEST_SUITE_P(Tuners, ProfileKeysLoadTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TuningCase>& info) { return std::string(info.param.port); });
