// test-label: threads
// The status caches: refreshes, getters of every value type, the PLP and
// DAB lists, the demodulation control, the once-per-condition reporting of
// failed repeated queries, and the polling thread against readers.
#include "support/AdapterFixture.h"
#include "support/TestSupport.h"

#include "engine/adapters/AdapterInfoThread.h"

#include <vorez/VzConstants.h>
#include <vorez/VzDemodPars.h>

#include <gmock/gmock.h>

#include <atomic>
#include <cstring>
#include <thread>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using namespace testsupport;

using AdapterCachesTest = AdapterManagerTest;

// Configures and tunes the current RF, IQ or DAB receiver.
void Tune(AdapterManager& m, std::int32_t modType, std::int64_t hz = 474000000)
{
    // The bandwidth is filled in for every modulation, though it belongs to DVB-T2. The
    // demodulation control test relies on this 3 and reads it back as the fourth value.
    VzDemodPars p;
    p.modType = modType;
    p.u.dvbt2.bandwidth = 3;
    ASSERT_TRUE(m.ConfigureDemod(p, "test", 0));
    ASSERT_TRUE(m.SetTunerFrequency(hz));
}

// A refresh without a device must leave the last good values readable and not clear them, unlike a
// query that fails on an attached device.
TEST_F(AdapterCachesTest, WithoutAnAttachedDeviceTheCachesKeepTheirValues)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    ASSERT_TRUE(m.StartReception(false));
    ASSERT_TRUE(m.RefreshInputStatus());
    std::int64_t rate = 0;
    bool locked = false;
    std::int32_t size = 0;
    ASSERT_TRUE(m.GetInputStatus(rate, locked, size));
    EXPECT_EQ(rate, 38000000);
    EXPECT_TRUE(locked);
    EXPECT_EQ(size, VZ_PCKSIZE_188);

    ASSERT_TRUE(m.Detach());
    // The simulated rate is moved to 1000000 so that a refresh still reaching the device would
    // show up. The cached 38000000 must survive.
    vzsim::SetRate(m.GetSelectedFunction()->serial, 1, 1000000);
    EXPECT_FALSE(m.RefreshInputStatus());
    m.RefreshStatistics();
    m.RefreshDemodControl();
    ASSERT_TRUE(m.GetInputStatus(rate, locked, size));
    EXPECT_EQ(rate, 38000000);
    std::int32_t v[4];
    // The control getter reports success with four zeros here, although the refresh just before
    // had no device to ask.
    EXPECT_TRUE(m.GetDemodControl(v[0], v[1], v[2], v[3]));
    EXPECT_THAT(v, ElementsAre(0, 0, 0, 0));
}

TEST_F(AdapterCachesTest, StatisticsOfEveryValueTypeAndThePlpList)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("rf", "DVB-T2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    Tune(m, VZ_MOD_DVBT2);
    // Choosing PLP 1 is what makes the error rate below available under sub-identifier 1 and not
    // under 2.
    ASSERT_TRUE(m.SelectT2Plp(1));
    VzStatistic level;
    level.id = VZ_STAT_RFLEVEL;
    level.valueType = VZ_STAT_VT_INT;
    level.value.i = -250;
    vzsim::SetStatistic(m.GetSelectedFunction()->serial, 1, level);
    m.RefreshStatistics();

    std::int32_t i = 0, result = -1;
    EXPECT_TRUE(m.GetStatisticInt(VZ_STAT_RFLEVEL, i, result));
    EXPECT_EQ(i, -250);
    EXPECT_EQ(result, VOREZ_OK);
    bool b = false;
    EXPECT_TRUE(m.GetStatisticBool(VZ_STAT_LOCK, b, result));
    EXPECT_TRUE(b);
    double d = -1;
    // Without a sub-identifier the getter takes the entry whatever its PLP; with one, it has to be
    // the same.
    EXPECT_TRUE(m.GetStatisticDouble(VZ_STAT_BER_PRELDPC, d, result));
    EXPECT_TRUE(m.GetStatisticDouble(VZ_STAT_BER_PRELDPC, d, result, 1));
    // The value type and a given sub-identifier must match.
    result = 77;
    // Marker values: a lookup that finds no match must leave both the value and the result
    // untouched.
    d = 5;
    EXPECT_FALSE(m.GetStatisticDouble(VZ_STAT_BER_PRELDPC, d, result, 2));
    EXPECT_FALSE(m.GetStatisticInt(VZ_STAT_LOCK, i, result));
    EXPECT_FALSE(m.GetStatisticDouble(VZ_STAT_RFLEVEL, d, result));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(d, 5);

    // The 99 must be gone afterwards, which shows that the list is replaced and not added to.
    std::vector<std::int32_t> plps = {99};
    EXPECT_TRUE(m.GetT2PlpList(plps));
    EXPECT_THAT(plps, ElementsAre(0, 1, 2));
    std::vector<C2DataSlice> slices;
    // A DVB-T2 reception has no data slices, so the DVB-C2 getter reports failure.
    EXPECT_FALSE(m.GetC2PlpList(slices));
}

TEST_F(AdapterCachesTest, InvalidValueGivesItsResultCode)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("rf", "DVB-T2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    m.RefreshStatistics(); // not tuned: no lock
    double d = 0;
    std::int32_t result = 0;
    EXPECT_FALSE(m.GetStatisticDouble(VZ_STAT_BER_PRELDPC, d, result));
    // An entry that exists but is invalid also returns false, yet it passes on its result code.
    // That sets it apart from a missing entry, which leaves the result alone.
    EXPECT_EQ(result, VOREZ_E_NOT_LOCKED);
    std::vector<std::int32_t> plps = {99};
    EXPECT_FALSE(m.GetT2PlpList(plps));
    // A failed PLP query keeps the caller's list as it was, unlike the DAB service list, which is
    // emptied.
    EXPECT_THAT(plps, ElementsAre(99));
}

TEST_F(AdapterCachesTest, C2DataSlicesAndTheirPlps)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("rf", "DVB-C2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    Tune(m, VZ_MOD_DVBC2);
    m.RefreshStatistics();
    std::vector<C2DataSlice> slices;
    ASSERT_TRUE(m.GetC2PlpList(slices));
    // The size is asserted, not just expected, because the lines below index both slices.
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(slices[0].id, 0);
    EXPECT_THAT(slices[0].plps, ElementsAre(1, 2));
    EXPECT_EQ(slices[1].id, 1);
    EXPECT_THAT(slices[1].plps, ElementsAre(3));
}

TEST_F(AdapterCachesTest, DabServiceListOfTheReceivedEnsemble)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("dab"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_DAB));
    Tune(m, VZ_MOD_DAB, 202928000);
    // Starts with three blank entries so that the failing call can be seen to empty the list.
    std::vector<DabServiceEntry> list(3);
    EXPECT_FALSE(m.GetDabServiceList(list)); // nothing cached yet
    EXPECT_THAT(list, IsEmpty());
    m.RefreshStatistics();
    ASSERT_TRUE(m.GetDabServiceList(list));
    ASSERT_EQ(list.size(), 4u);
    std::vector<std::string> labels;
    std::vector<int> kinds, ids, streams;
    for (const auto& e : list) {
        labels.push_back(e.label);
        kinds.push_back(e.kind);
        ids.push_back(e.subChannelId);
        streams.push_back(e.selection[5]);
        // The first selection value repeats the sub-channel id, and the last one, at index 5,
        // holds the stream type collected above.
        EXPECT_EQ(e.selection[0], e.subChannelId);
    }
    EXPECT_THAT(ids, ElementsAre(1, 2, 3, 5));
    EXPECT_THAT(labels, ElementsAre("Kelvra Radio 1", "Kelvra Jazz+", "Kelvra News+", "Kelvra Data"));
    EXPECT_THAT(kinds, ElementsAre(DAB_KIND_MPEG, DAB_KIND_DABPLUS, DAB_KIND_DABPLUS, DAB_KIND_DATA));
    EXPECT_THAT(streams, ElementsAre(VZ_DAB_STREAM_MPEG, VZ_DAB_STREAM_AAC, VZ_DAB_STREAM_AAC, VZ_DAB_STREAM_TS));
    // The first entry selects its service.
    EXPECT_TRUE(m.SelectDabService(list[0].selection));
}

// Builds an ensemble by hand and calls the static list builder directly, so neither a device nor a
// cache is involved.
TEST(AdapterDabListTest, SubChannelsInIdOrderWithTheirServiceAndKind)
{
    VzDabEnsemble e;
    // Clearing the structure also ends the labels: strncpy below copies at most size - 1
    // characters and relies on the last byte being zero.
    std::memset(&e, 0, sizeof e);
    // Fills one service slot. In a component the first number is the sub-channel; judging by the
    // expected rows, the second tells data (1) from audio (0), and the third gives the audio kind,
    // with 63 for DAB+.
    const auto service = [&](int index, const char* label, std::initializer_list<VzDabComponent> comps) {
        VzDabService& s = e.services[index];
        std::strncpy(s.label, label, sizeof s.label - 1);
        s.componentCount = 0;
        for (const VzDabComponent& c : comps)
            s.components[s.componentCount++] = c;
    };
    service(0, "Audio One", {{7, 0, 63}});
    // One service with two components gives two list entries, 3 and 9, both labelled "Mixed" but
    // of different kinds.
    service(1, "Mixed", {{3, 0, 1}, {9, 1, 0}});
    service(2, "Strange", {{4, 0, 12}});
    service(3, "Shadow", {{3, 0, 63}}); // a later service on sub-channel 3 is not taken
    e.serviceCount = 4;
    // Deliberately unsorted, as the list must come out by id. No service refers to 12, so it ends
    // up with an empty label and the kind for other streams.
    const int order[] = {9, 7, 12, 3, 4};
    for (int i = 0; i < 5; ++i) {
        VzDabSubChannel& sub = e.subChannels[i];
        // Gives each description value its own number so that a wrong index shows. Sub-channel 7
        // holds 7, 71, 72, 73, 74, 75, and its selection must be 7, 71, 72, 73, 75 and the stream
        // type.
        for (int k = 0; k < 6; ++k)
            sub.desc[k] = order[i] * 10 + k;
        // Overwrites the first value, which is the sub-channel id and not part of the numbering
        // scheme.
        sub.desc[0] = order[i];
    }
    e.subChannelCount = 5;

    struct Row {
        int id;
        const char* label;
        int kind;
        int stream;
    };
    const Row expected[] = {
        {3, "Mixed", DAB_KIND_MPEG, VZ_DAB_STREAM_MPEG},
        {4, "Strange", DAB_KIND_OTHER, VZ_DAB_STREAM_TS},
        {7, "Audio One", DAB_KIND_DABPLUS, VZ_DAB_STREAM_AAC},
        {9, "Mixed", DAB_KIND_DATA, VZ_DAB_STREAM_TS},
        {12, "", DAB_KIND_OTHER, VZ_DAB_STREAM_TS},
    };
    const auto list = AdapterManager::BuildDabServiceList(e);
    // Stops the test on a wrong size, since the loop uses the same index for the expected rows.
    ASSERT_EQ(list.size(), 5u);
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(list[i].subChannelId, expected[i].id);
        EXPECT_EQ(list[i].label, expected[i].label);
        EXPECT_EQ(list[i].kind, expected[i].kind);
        const int id = expected[i].id;
        // Values 0 to 3 and 5 of the description; the fifth is skipped.
        EXPECT_THAT(list[i].selection,
                    ElementsAre(id, id * 10 + 1, id * 10 + 2, id * 10 + 3, id * 10 + 5, expected[i].stream));
    }

    // Counts outside the arrays are cut to them.
    e.subChannelCount = 1000;
    e.serviceCount = -3;
    // The slots after the fifth are still zero from the memset and yet count as entries, so the
    // list neither drops nor merges equal ids. The negative service count must not be used as a
    // size.
    EXPECT_EQ(AdapterManager::BuildDabServiceList(e).size(), static_cast<size_t>(VZ_MAX_DAB_SUBCHANNELS));
}

// A failed query on an attached device must not leave old values looking current: every getter
// fails until a query succeeds again.
TEST_F(AdapterCachesTest, FailedStatisticsQueryEmptiesTheCacheUntilALaterSuccess)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("rf", "DVB-T2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    Tune(m, VZ_MOD_DVBT2);
    m.RefreshStatistics();
    std::int32_t i = 0, result = 0;
    ASSERT_TRUE(m.GetStatisticInt(VZ_STAT_RFLEVEL, i, result));

    // The 2 limits the failure to two queries, one for each pass of the loop, so the third refresh
    // below gets through.
    vzsim::InjectFailure("VzInpChannel::GetStatistics", VOREZ_E_INTERNAL, 2);
    for (int pass = 0; pass < 2; ++pass) {
        m.RefreshStatistics();
        bool b;
        double d;
        std::vector<std::int32_t> plps;
        EXPECT_FALSE(m.GetStatisticInt(VZ_STAT_RFLEVEL, i, result));
        EXPECT_FALSE(m.GetStatisticBool(VZ_STAT_LOCK, b, result));
        EXPECT_FALSE(m.GetStatisticDouble(VZ_STAT_BER_POSTBCH, d, result));
        EXPECT_FALSE(m.GetT2PlpList(plps));
    }
    // The failure is not a debug-only query's: it is reported, once.
    EXPECT_EQ(reports.Count("Error: failed to get input statistics (VOREZ_E_INTERNAL)"), 1);
    m.RefreshStatistics();
    EXPECT_TRUE(m.GetStatisticInt(VZ_STAT_RFLEVEL, i, result));
}

// The settings follow the signal while idle, but from the start of a recording until it has
// stopped they must not change under it.
TEST_F(AdapterCachesTest, IoStandardIsRefreshedOnlyOutsideARecording)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("sdi", "HD-SDI"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_SDI));
    struct Case {
        AppState state;
        bool refreshed;
    };
    const Case cases[] = {
        {APP_UNUSABLE, true}, {APP_READY, true}, {APP_STARTING, false}, {APP_RECORDING, false}, {APP_STOPPING, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        // Marker values no refresh would produce, written before each case so that an untouched
        // setting can be told from a refreshed one.
        settings.SetIoStandard(1234);
        settings.SetIoSubStandard(5678);
        app.appState = c.state;
        // Runs a single polling pass directly, so the test does not have to wait for a background
        // thread.
        m.InfoThread().RefreshOnce();
        if (c.refreshed) {
            EXPECT_EQ(settings.GetIoStandard(), VZ_IOCONFIG_HDSDI);
            EXPECT_EQ(settings.GetIoSubStandard(), 67);
        } else {
            EXPECT_EQ(settings.GetIoStandard(), 1234);
            EXPECT_EQ(settings.GetIoSubStandard(), 5678);
        }
    }
    // Without a usable receiver both become -1.
    app.appState = APP_READY;
    // 99 is not a receiver type. The failed creation leaves the manager without a usable receiver,
    // and the refresh is then called directly.
    ASSERT_FALSE(m.CreateReceiver(static_cast<ReceiverType>(99)));
    m.RefreshIoStandard();
    EXPECT_EQ(settings.GetIoStandard(), -1);
    EXPECT_EQ(settings.GetIoSubStandard(), -1);
}

TEST_F(AdapterCachesTest, FailedDemodulationControlRefreshIsNotValid)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("rf", "DVB-T2"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    Tune(m, VZ_MOD_DVBT2);
    m.RefreshDemodControl();
    std::int32_t v[4];
    ASSERT_TRUE(m.GetDemodControl(v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[0], VZ_MOD_DVBT2);
    // The fourth value is the bandwidth that Tune configured.
    EXPECT_EQ(v[3], 3);

    vzsim::InjectFailure("VzInpChannel::GetDemodControl", VOREZ_E_INTERNAL, 1);
    m.RefreshDemodControl();
    EXPECT_FALSE(m.GetDemodControl(v[0], v[1], v[2], v[3]));
    // The failing getter still writes its outputs: the last three become -1, so a caller must go
    // by the return value and not use them.
    EXPECT_THAT(v, ElementsAre(VZ_MOD_DVBT2, -1, -1, -1));

    // The single injected failure has been used up, and one good refresh makes the values valid
    // again.
    m.RefreshDemodControl();
    EXPECT_TRUE(m.GetDemodControl(v[0], v[1], v[2], v[3]));
    EXPECT_EQ(v[3], 3);
}

TEST_F(AdapterCachesTest, RepeatedQueryFailuresAreLoggedOnlyWithDebug1AndOncePerCondition)
{
    AdapterManager& m = Make();
    ASSERT_TRUE(Select("asi"));
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_ASI));
    // Drops whatever the setup reported, so the checks below see the status queries alone.
    reports.Clear();
    // A count of -1 makes every query fail until ClearFailures is called.
    vzsim::InjectFailure("VzInpChannel::GetStatus", VOREZ_E_INTERNAL, -1);
    for (int i = 0; i < 3; ++i)
        m.RefreshInputStatus();
    EXPECT_THAT(reports.Texts(), IsEmpty());

    // The three silent failures before this must not count as reported: the first failure with
    // debug1 on still gives its line, and the four after it do not.
    app.debug1 = true;
    for (int i = 0; i < 5; ++i)
        m.RefreshInputStatus();
    const std::string failed = "Error: failed to get input status (VOREZ_E_INTERNAL)";
    EXPECT_THAT(reports.Texts(), ElementsAre(failed));

    // Another code is another condition; a success ends the condition.
    vzsim::ClearFailures();
    // The new code fails twice and gives one report. The third call succeeds and ends the
    // condition, so the next failure with the same code is reported again, which makes three lines
    // in all.
    vzsim::InjectFailure("VzInpChannel::GetStatus", VOREZ_E_NOT_ATTACHED, 2);
    m.RefreshInputStatus();
    m.RefreshInputStatus();
    m.RefreshInputStatus(); // succeeds
    vzsim::InjectFailure("VzInpChannel::GetStatus", VOREZ_E_NOT_ATTACHED, 1);
    m.RefreshInputStatus();
    EXPECT_THAT(reports.Texts(), ElementsAre(failed, "Error: failed to get input status (VOREZ_E_NOT_ATTACHED)",
                                             "Error: failed to get input status (VOREZ_E_NOT_ATTACHED)"));
    for (const auto& r : reports.All())
        EXPECT_FALSE(r.toStatusBar);
}

// Runs the poller, a data reader, a getter thread and reselection from the test's own thread
// against one manager. Its main use is to bring out races and deadlocks, so most of the results
// read are not checked.
TEST_F(AdapterCachesTest, PollingThreadRefreshesWhileOtherThreadsReadAndReselect)
{
    // The simulator has to run on real time here, since no test code steps its clock while the
    // threads work.
    vzsim::UseManualClock(false);
    AdapterManager& m = Make(true, std::chrono::milliseconds(2));
    ASSERT_TRUE(Select("rf", "DVB-T2"));
    ASSERT_TRUE(m.InfoThread().IsRunning());
    ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
    Tune(m, VZ_MOD_DVBT2);
    ASSERT_TRUE(m.StartReception(false));

    // Waits until the polling thread alone has filled both caches, as the test calls no refresh
    // itself. The stress part below therefore starts with a locked signal and a PLP list.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        std::int64_t rate;
        bool locked;
        std::int32_t size;
        m.GetInputStatus(rate, locked, size);
        std::vector<std::int32_t> plps;
        return locked && rate > 0 && m.GetT2PlpList(plps);
    }));

    // Shared by three threads, so it has to be atomic; a plain bool would be a data race.
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // One buffer of 1048576 bytes is allocated before the loop and reused, while the length is
        // set again for each read.
        std::vector<char> buffer(1 << 20);
        while (!stop) {
            int length = static_cast<int>(buffer.size());
            m.ReadData(buffer.data(), length);
            m.PollOverflow();
        }
    });
    // Goes through the getters without looking at their results, because the receiver may be gone
    // or replaced at any moment.
    std::thread ui([&] {
        while (!stop) {
            std::int32_t i, r, v[4];
            double d;
            bool b;
            std::vector<DabServiceEntry> dab;
            m.GetStatisticInt(VZ_STAT_RFLEVEL, i, r);
            m.GetStatisticDouble(VZ_STAT_BER_POSTBCH, d, r);
            m.GetStatisticBool(VZ_STAT_LOCK, b, r);
            m.GetDabServiceList(dab);
            m.GetDemodControl(v[0], v[1], v[2], v[3]);
        }
    });
    // Taken before the reselection, so the check further down covers polling from that point on.
    const std::uint64_t start = m.InfoThread().Passes();
    // A selection and a new receiver while the thread polls.
    for (int i = 0; i < 3; ++i) {
        // The index is looked up anew for each round, with 0 as the fallback if there are no
        // ports.
        ASSERT_TRUE(m.SelectAdapter(m.GetInputPortCount() > 0 ? IndexOf("rf", "DVB-T2") : 0));
        ASSERT_TRUE(m.CreateReceiver(RX_TYPE_RF));
        Tune(m, VZ_MOD_DVBT2);
        m.StartReception(false);
    }
    // Requires at least six more passes, which a poller stuck behind a selection or a new receiver
    // would not reach.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m.InfoThread().Passes() > start + 5; }));
    // Order matters from here: the flag ends both loops, and the joins make sure neither thread
    // still calls the manager when it is stopped and shut down. A std::thread destroyed without a
    // join would end the program.
    stop = true;
    worker.join();
    ui.join();
    m.StopReception(true);
    m.Shutdown();
    // Shutdown must have ended the polling thread by the time it returns.
    EXPECT_FALSE(m.InfoThread().IsRunning());
}

} // namespace
