// A reception set-up that fails in an input handler: Record is taken away
// until a set-up succeeds, and the failure's text stays in the status bar
// instead of giving way to the state's "Ready" at once.
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"

#include <vorez/VzResult.h>
#include <vorez/VzSim.h>

#include <functional>
#include <string>

namespace {

using namespace testsupport;

// The ASSERT returns from Choose alone: a text missing from the list fails the test, but the
// caller's handler still runs with the old selection.
void Choose(CKelvraDlg& d, int id, const char* text)
{
    const int index = d.ComboFindStringExact(id, QString::fromLatin1(text));
    ASSERT_GE(index, 0) << text;
    d.ComboSetCurSel(id, index);
}

// The test runs prepare, arms failingOp, runs act, clears the failure and runs act again, so act
// must be repeatable.
struct SetUpCase {
    const char* name;
    const char* port;
    std::function<void(CKelvraDlg&)> prepare; // before the failure
    const char* failingOp;
    std::function<void(CKelvraDlg&)> act; // the handler, run with the failure and without
    const char* text;                     // the failure's status text; nullptr: not the window's own
    // False skips the checks that the failure takes reception and Record away; the recovery checks
    // still run.
    bool recordFollows;                   // the handler sets the reception up again
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name instead of as
// raw bytes.
void PrintTo(const SetUpCase& c, std::ostream* os) { *os << c.name; }

// Ends with the name of the code that the test injects, so a change of that code must change this
// text too.
const char* const kLnbFailed = "Error: failed to configure LNB (VOREZ_E_INVALID_ARG)";

// Each name becomes part of a test name, so the names must be unique and hold only letters, digits
// and underscores.
const SetUpCase kCases[] = {
    {"LnbOption",
     "4702137000_02",
     {},
     "VzInpChannel::LnbEnable",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION_OPTION, "Horizontal");
         d.OnSelchangeModulationOption();
     },
     kLnbFailed,
     false},
    {"SatelliteModulation", "4702137000_02",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION_OPTION, "Horizontal");
         d.OnSelchangeModulationOption();
     },
     "VzInpChannel::LnbEnable",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION, "DVB-S(2)");
         d.OnSelchangeModulation();
     },
     kLnbFailed, true},
    {"SymbolRate",
     "4702137000_02",
     {},
     "VzInpChannel::LnbEnable",
     [](CKelvraDlg& d) { d.OnKillfocusSymbolRate(); },
     kLnbFailed,
     true},
    {"L3Constellation", "4702137000_01",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION, "L.3 BB frames");
         d.OnSelchangeModulation();
     },
     "VzInpChannel::LnbEnable",
     [](CKelvraDlg& d) {
         // Chosen by position, the second entry, without the lookup check that Choose makes.
         d.ComboSetCurSel(IDC_CONSTELLATION, 1);
         d.OnSelchangeConstellation();
     },
     kLnbFailed, true},
    {"AtscOption", "4700234000_01",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION, "QAM-B");
         d.OnSelchangeModulation();
     },
     "VzInpChannel::SetDemodControl",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION_OPTION, "256-QAM");
         d.OnSelchangeModulationOption();
     },
     nullptr, true},
    {"IqRate", "4702138000_03",
     [](CKelvraDlg& d) {
         Choose(d, IDC_MODULATION, "IQ / OFDM");
         d.OnSelchangeModulation();
     },
     "VzInpChannel::SetDemodControl",
     [](CKelvraDlg& d) {
         d.SetDlgItemText(IDC_BIT_RATE, QStringLiteral("5000000"));
         d.OnKillfocusBitRate();
     },
     nullptr, true},
};

} // namespace

class SetUpFailureTest : public WindowFixture, public testing::WithParamInterface<SetUpCase> {
protected:
    std::string PortKey() const override { return GetParam().port; }
};

TEST_P(SetUpFailureTest, TakesRecordAwayAndItsTextStays)
{
    const SetUpCase& c = GetParam();
    CKelvraApp& app = GetKelvraApp();
    // Calling an empty std::function throws, and some cases have nothing to prepare.
    if (c.prepare)
        c.prepare(*dlg);
    // Both must hold before the failure, or finding them gone afterwards would prove nothing.
    ASSERT_TRUE(Inside().receptionReady) << StatusText().toStdString();
    ASSERT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));

    // Armed only after prepare, whose own set-up has to succeed.
    vzsim::InjectFailure(c.failingOp, VOREZ_E_INVALID_ARG, -1);
    c.act(*dlg);
    EXPECT_EQ(app.appState.load(), APP_READY);
    if (c.text) {
        EXPECT_EQ(StatusText().toStdString(), c.text);
    }
    if (c.recordFollows) {
        EXPECT_FALSE(Inside().receptionReady);
        EXPECT_FALSE(dlg->IsWindowEnabled(IDC_RECORD));
    }

    vzsim::ClearFailures();
    // The same choice again: a handler that ignored an unchanged selection would leave the
    // reception down here when recordFollows is set.
    c.act(*dlg);
    EXPECT_TRUE(Inside().receptionReady) << StatusText().toStdString();
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD));
}

INSTANTIATE_TEST_SUITE_P(Handlers, SetUpFailureTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SetUpCase>& info) { return std::string(info.param.name); });
