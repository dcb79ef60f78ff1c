// The adapter information tree: identity lines of each kind of port, the
// demodulator lines of each receiver family, and refreshes into the items
// of the build.
#include "support/AdapterFixture.h"

#include "engine/adapters/InfoTreeModel.h"

#include <vorez/VzConstants.h>
#include <vorez/VzDemodPars.h>

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

using namespace testsupport;

using AdapterInfoTreeTest = AdapterManagerTest;

// Levels are given in tenths: snr 356 is expected as "35.60 dB" and mer 371 as "37.1". The text
// ends with a newline so that a test can append further "port 1" lines to the same device section.
const char* const kCableAdapter = R"(
[device 4702139000]
type = 2139
firmware = 3
location = PCIe bus 9, slot 0
vpd PN = VZA-2139
vpd EC = Rev 1
port 1 = DVB-C rf QAM-A QAM-B QAM-C
port 1 snr = 356
port 1 mer = 371
port 1 rf-level = -250
)";

// The texts under the root, without indentation.
std::vector<std::string> Lines(const InfoTreeModel& tree)
{
    // Cutting the leading spaces lets the tests compare texts whatever their depth in the tree.
    // Each line must hold some other character: for a blank one find_first_not_of gives npos and
    // substr throws.
    std::vector<std::string> out;
    for (const std::string& line : tree.Lines())
        out.push_back(line.substr(line.find_first_not_of(' ')));
    return out;
}

// The type tag and the value member written must agree, because the manager's getters look at the
// type. The result code stays as VzStatistic sets it up, and a test that wants an invalid value
// changes it afterwards.
VzStatistic IntStatistic(std::int32_t id, std::int32_t value)
{
    VzStatistic s;
    s.id = id;
    s.valueType = VZ_STAT_VT_INT;
    s.value.i = value;
    return s;
}

// Counterpart for floating-point values. An SNR given this way is taken as whole dB, whereas the
// integer form counts tenths.
VzStatistic DoubleStatistic(std::int32_t id, double value)
{
    VzStatistic s;
    s.id = id;
    s.valueType = VZ_STAT_VT_DOUBLE;
    s.value.d = value;
    return s;
}

// Brings the selected port to the point where the tree has something to show: receiver,
// demodulator and frequency first, then the two refreshes that fetch statistics and demodulation
// control into the manager. A failing ASSERT leaves only this helper, and the calling test goes
// on.
void Configure(AdapterManager& m, const VzDemodPars& p, std::int64_t hz)
{
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    ASSERT_TRUE(m.ConfigureDemod(p, "test", VZ_RXMODE_ST188));
    ASSERT_TRUE(m.SetTunerFrequency(hz));
    m.RefreshStatistics();
    m.RefreshDemodControl();
}

// An item's id belongs to its key and outlives Clear, so an id held from one build still means the
// same line in the next.
TEST(InfoTreeModelTest, KeysKeepTheirIdsAcrossARebuild)
{
    InfoTreeModel tree;
    const int root = tree.InsertLast(InfoTreeModel::kNoItem, "root", "Adapter");
    const int a = tree.InsertLast(root, "a", "A");
    const int b = tree.InsertLast(root, "b", "B");
    // A key already in the tree is refused and leaves the first item as it was; a parent id that
    // is not in the tree is refused as well.
    EXPECT_EQ(tree.InsertLast(root, "a", "again"), InfoTreeModel::kNoItem);
    EXPECT_EQ(tree.InsertLast(12345, "c", "C"), InfoTreeModel::kNoItem);
    EXPECT_THAT(tree.Children(root), ElementsAre(a, b));
    EXPECT_EQ(tree.Parent(b), root);

    tree.Clear();
    // The id of "a" is remembered for its key, but with no such item in the tree a write through
    // it fails.
    EXPECT_FALSE(tree.SetText(a, "gone"));
    EXPECT_FALSE(tree.Contains(root));
    EXPECT_EQ(tree.InsertLast(InfoTreeModel::kNoItem, "root", "Adapter"), root);
    // "b" gets its old id back although it is now inserted first under the root and with another
    // text.
    EXPECT_EQ(tree.InsertLast(root, "b", "B2"), b);
    const int fresh = tree.InsertLast(root, "new", "N");
    EXPECT_EQ(fresh, tree.IdOf("new"));
    // "a" has not been inserted again, yet its id is not given to a new key.
    EXPECT_NE(fresh, a);
    // A successful SetText raises the revision, which lets a reader notice a changed text without
    // comparing lines.
    const auto revision = tree.Revision();
    EXPECT_TRUE(tree.SetText(b, "B3"));
    EXPECT_GT(tree.Revision(), revision);
    // Children come out in insertion order, indented by two spaces for each level.
    EXPECT_THAT(tree.Lines(), ElementsAre("Adapter", "  B3", "  N"));
}

TEST_F(AdapterInfoTreeTest, NoInputPortGivesASingleLine)
{
    // A simulator section without any device leaves the scan with no input port to offer.
    LoadAdapters("[simulator]\n");
    AdapterManager& m = Make();
    m.ScanAdapters();
    InfoTreeModel tree;
    m.BuildAdapterInfoTree(tree, true);
    EXPECT_THAT(Lines(tree), ElementsAre("Adapter", "No input adapters available"));
    // The root must be open even here, or the single line under it would not be visible.
    EXPECT_TRUE(tree.IsExpanded(tree.IdOf("adapter")));
}

TEST_F(AdapterInfoTreeTest, IdentityLinesOfAsiSpiSdiAndIpPorts)
{
    // One port by serial number and port number, with the complete list of lines expected for it,
    // root included.
    struct Case {
        std::int64_t serial;
        int port;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {4702145000,
         1,
         {"Adapter", "Type: VZA-2145 Rev 3", "Input: DVB-ASI on BNC", "Location: VZA-2145 at PCIe bus 2, slot 0",
          "Firmware: V4", "Serial#: 4702145000", "Crystal: 27.000000 MHz"}},
        {4702145000,
         3,
         {"Adapter", "Type: VZA-2145 Rev 3", "Input: DVB-SPI on 25p subD", "Location: VZA-2145 at PCIe bus 2, slot 0",
          "Firmware: V4", "Serial#: 4702145000", "Crystal: 27.000000 MHz"}},
        {4702154000,
         1,
         {"Adapter", "Type: VZA-2154 Rev 2", "Input: SDI", "Location: VZA-2154 at PCIe bus 3, slot 0", "Firmware: V6",
          "Serial#: 4702154000", "Crystal: 148.500000 MHz"}},
        // No "EC" and no "XT": the type keeps its space, the crystal is left out.
        {4799999000,
         1,
         {"Adapter", "Type: Network ", "Input: IP", "Location: Network at Network interface", "Firmware: V1",
          "Serial#: 4799999000"}},
    };
    AdapterManager& m = Make();
    // A single manager serves all the cases, so each selection must also replace what the one
    // before it left behind.
    for (const Case& c : cases) {
        // The trace joins both numbers: serial 4702145000 and port 3 show as 47021450003.
        SCOPED_TRACE(c.serial * 10 + c.port);
        ASSERT_TRUE(Select(c.serial, c.port));
        InfoTreeModel tree;
        m.BuildAdapterInfoTree(tree, true);
        EXPECT_EQ(Lines(tree), c.lines);
        EXPECT_TRUE(tree.IsExpanded(tree.IdOf("adapter")));
    }
}

TEST_F(AdapterInfoTreeTest, CableTunerLinesAndTheirRefresh)
{
    LoadAdapters(kCableAdapter);
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(4702139000, 1));
    VzDemodPars p;
    p.modType = VZ_MOD_QAM64;
    p.u.qam.annex = VZ_QAM_J83_A;
    p.u.qam.symbolRate = 6900000;
    // The lines checked below need a configured and tuned receiver, since they come from its
    // statistics and demodulation control.
    Configure(m, p, 474000000);

    InfoTreeModel tree;
    m.BuildAdapterInfoTree(tree, true);
    const auto lines = Lines(tree);
    // Guards the iterator arithmetic below, where end() - 6 would be undefined for a shorter
    // vector.
    ASSERT_GE(lines.size(), 6u);
    // Just the last six lines are compared, as the identity lines come before them. The bit error
    // rate is matched by its form alone because its value is not set in the adapter text.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 6, lines.end()),
                ElementsAre("RF Level: -73.8 dBm", "Mod Type: 64-QAM", "J.83 Annex: A (DVB-C)", "SNR: 35.60 dB",
                            "MER: 37.1", MatchesRegex("BER: [0-9]\\.[0-9]{2}e[-+][0-9]{2}")));

    // A refresh writes each changing line into its own item; nothing else moves.
    const int snrItem = tree.IdOf("snr");
    // The ids are taken before the refresh, so the checks below prove that the new texts went into
    // the existing items.
    const int merItem = tree.IdOf("mer");
    const auto serial = m.GetSelectedFunction()->serial;
    // These calls change the simulated device only. The tree sees the values after
    // RefreshStatistics has read them into the manager.
    vzsim::SetStatistic(serial, 1, DoubleStatistic(VZ_STAT_SNR, 31.25));
    vzsim::SetStatistic(serial, 1, IntStatistic(VZ_STAT_MER, 402));
    // A raw level counts tenths, with 48.8 subtracted for dBm: 0 gives -48.8, and the earlier -250
    // gives -25.0 - 48.8 = -73.8.
    vzsim::SetStatistic(serial, 1, IntStatistic(VZ_STAT_RFLEVEL, 0));
    m.RefreshStatistics();
    // With false the build updates the items already present and does not start a new tree, so the
    // line count checked below stays the same.
    m.BuildAdapterInfoTree(tree, false);
    EXPECT_EQ(tree.Text(snrItem), "SNR: 31.25 dB");
    EXPECT_EQ(tree.Text(merItem), "MER: 40.2");
    EXPECT_EQ(tree.Text(tree.IdOf("rf")), "RF Level: -48.8 dBm");
    EXPECT_EQ(tree.Lines().size(), lines.size());

    // An invalid value shows its result name.
    VzStatistic unlocked = IntStatistic(VZ_STAT_MER, 0);
    // The value 0 must not be shown as "0.0": once the result is not OK, a dash and the result
    // name take its place.
    unlocked.result = VOREZ_E_NOT_LOCKED;
    vzsim::SetStatistic(serial, 1, unlocked);
    m.RefreshStatistics();
    m.BuildAdapterInfoTree(tree, false);
    EXPECT_EQ(tree.Text(merItem), "MER: - [VOREZ_E_NOT_LOCKED]");
}

TEST_F(AdapterInfoTreeTest, CableModulationNamesAndAbsentAnnex)
{
    // The modulation code the simulated tuner reports and the line it must lead to. Code 9 has no
    // name and gives a dash.
    struct Case {
        int reported;
        const char* line;
    };
    const Case cases[] = {
        {3, "Mod Type: 4-QAM"}, {5, "Mod Type: 32-QAMK"}, {8, "Mod Type: 256-QAM"}, {9, "Mod Type: -"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reported);
        // Every case loads its own adapter text, so the simulator is emptied first.
        vzsim::Reset(false);
        LoadAdapters(std::string(kCableAdapter) + "port 1 modtype = " + std::to_string(c.reported) + "\n");
        AdapterManager& m = Make();
        ASSERT_TRUE(Select(4702139000, 1));
        VzDemodPars p;
        // The request leaves the modulation open, so the name shown can only come from the
        // reported code. The annex line is the same for every case, even for the code without a
        // name.
        p.modType = VZ_MOD_QAM_AUTO;
        p.u.qam.annex = VZ_QAM_J83_C;
        Configure(m, p, 474000000);
        InfoTreeModel tree;
        m.BuildAdapterInfoTree(tree, true);
        EXPECT_THAT(Lines(tree), Contains(c.line));
        EXPECT_THAT(Lines(tree), Contains("J.83 Annex: C (\"Japanese QAM\")"));
        // The manager goes before the next pass resets the simulator it works on; m must not be
        // used after this.
        manager.reset();
    }
}

// The PLP number in the brackets comes from the selection, except for the automatic choice, where
// the simulator receives PLP 0.
TEST_F(AdapterInfoTreeTest, DvbT2LinesFollowTheSelectedPlp)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(4702131000, 1));
    VzDemodPars p;
    p.modType = VZ_MOD_DVBT2;
    p.u.dvbt2.bandwidth = 3;
    Configure(m, p, 474000000);

    struct Case {
        int select;
        int shown;
    };
    // The automatic choice shows the values of the PLP actually received.
    for (const Case c : {Case{2, 2}, Case{VZ_PLP_AUTO, 0}}) {
        SCOPED_TRACE(c.select);
        ASSERT_TRUE(m.SelectT2Plp(c.select));
        // The new selection reaches the tree only through a fresh set of statistics.
        m.RefreshStatistics();
        InfoTreeModel tree;
        m.BuildAdapterInfoTree(tree, true);
        // MatchesRegex has to match the whole line, so the pattern covers the number too, for
        // example "[PLP 2]: 1.25e-07".
        const std::string plp = "\\[PLP " + std::to_string(c.shown) + "\\]: [0-9]\\.[0-9]{2}e[-+][0-9]{2}";
        EXPECT_THAT(Lines(tree), Contains(MatchesRegex("BER Pre-LDPC " + plp)));
        EXPECT_THAT(Lines(tree), Contains(MatchesRegex("BER Pre-BCH " + plp)));
        EXPECT_THAT(Lines(tree), Contains(MatchesRegex("BER Post-BCH " + plp)));
        // Layered error rates of this DVB-T/T2 tuner come once, without a layer.
        EXPECT_THAT(Lines(tree), Contains(StartsWith("BER Pre-Viterbi: ")));
    }
    // An unknown statistic gives no line at all. A known one without a cached value for PLP 7
    // still gives a line, with a dash and the result name.
    EXPECT_EQ(m.FormatStatisticLine("BER Pre-LDPC", 4711, -1, ""), "");
    EXPECT_EQ(m.FormatStatisticLine("BER Pre-LDPC", VZ_STAT_BER_PRELDPC, 7, "PLP 7"),
              "BER Pre-LDPC [PLP 7]: - [VOREZ_OK]");
}

TEST_F(AdapterInfoTreeTest, IsdbTShowsEachLayer)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(4702138000, 2));
    VzDemodPars p;
    p.modType = VZ_MOD_ISDBT;
    Configure(m, p, 474000000);
    InfoTreeModel tree;
    m.BuildAdapterInfoTree(tree, true);
    // Keeps the part of each error rate line before the colon, since the test is about names and
    // order and not about values.
    std::vector<std::string> ber;
    for (const std::string& line : Lines(tree))
        if (line.rfind("BER", 0) == 0)
            ber.push_back(line.substr(0, line.find(':')));
    // The lines are grouped by error rate first and by layer within it.
    EXPECT_THAT(ber, ElementsAre("BER Pre-Viterbi [A]", "BER Pre-Viterbi [B]", "BER Pre-Viterbi [C]", "BER Pre-RS [A]",
                                 "BER Pre-RS [B]", "BER Pre-RS [C]"));
}

TEST_F(AdapterInfoTreeTest, SatelliteLinesForDvbS2AndDvbS)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select(4702137000, 1));
    VzDemodPars p;
    p.modType = VZ_MOD_DVBS2;
    p.u.dvbs2.codeRate = VZ_DVBS_AUTO_CODERATE;
    p.u.dvbs2.symbolRate = 27500000;
    Configure(m, p, 1200000000);
    // The value is set after Configure has done its refresh, so the statistics have to be read
    // once more. 112 tenths are shown as 11.20 dB.
    vzsim::SetStatistic(m.GetSelectedFunction()->serial, 1, IntStatistic(VZ_STAT_SNR, 112));
    m.RefreshStatistics();
    InfoTreeModel tree;
    m.BuildAdapterInfoTree(tree, true);
    auto lines = Lines(tree);
    EXPECT_THAT(lines, Contains("Mod Type: DVB-S2 8-PSK"));
    EXPECT_THAT(lines, Contains("Code Rate: 3/4"));
    EXPECT_THAT(lines, Contains("SNR: 11.20 dB"));
    EXPECT_THAT(lines, Contains(MatchesRegex("BER post-BCH: [0-9]\\.[0-9]{2}e[-+][0-9]{2}")));
    EXPECT_THAT(lines, Contains(StartsWith("BER post-LDPC: ")));
    // DVB-S2 and DVB-S have different error rates, and the lines of one must not turn up with the
    // other.
    EXPECT_THAT(lines, Not(Contains(StartsWith("BER pre-RS"))));

    p.modType = VZ_MOD_DVBS_QPSK;
    p.u.dvbs.codeRate = 6;
    p.u.dvbs.symbolRate = 27500000;
    // The same receiver is configured anew without being created or tuned again.
    ASSERT_TRUE(m.ConfigureDemod(p, "DVB-S", VZ_RXMODE_ST188));
    m.RefreshStatistics();
    // The modulation lines follow the demodulation control cache, so refreshing the statistics
    // alone would leave them at DVB-S2.
    m.RefreshDemodControl();
    // The set of lines changes with the standard, which takes a full build and not an update of
    // the existing items.
    m.BuildAdapterInfoTree(tree, true);
    lines = Lines(tree);
    EXPECT_THAT(lines, Contains("Mod Type: DVB-S QPSK"));
    EXPECT_THAT(lines, Contains("Code Rate: 7/8"));
    EXPECT_THAT(lines, Contains(MatchesRegex("BER pre-RS: [0-9]\\.[0-9]{2}e[-+][0-9]{2}")));
    EXPECT_THAT(lines, Not(Contains(StartsWith("BER post-BCH"))));

    // A failed demodulation-control refresh hides the modulation lines of a
    // new build and falls back to the DVB-S2 error rates.
    vzsim::InjectFailure("VzInpChannel::GetDemodControl", VOREZ_E_INTERNAL, 1);
    // The one injected failure is used up here, and the build after it works from a cache marked
    // as not valid.
    m.RefreshDemodControl();
    m.BuildAdapterInfoTree(tree, true);
    lines = Lines(tree);
    EXPECT_THAT(lines, Not(Contains(StartsWith("Mod Type"))));
    EXPECT_THAT(lines, Contains(StartsWith("BER post-BCH")));
}

} // namespace
