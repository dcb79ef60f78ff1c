// test-label: threads
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/settings/SettingsStore.h"

namespace {

using S = SettingsStore;

// Checks SettingsStore through tables that pair each setting's name with pointers to its getter
// and setter, so one loop can cover every field of a type. The default test reads a fresh store
// against the tables, and the wiring test sets the fields through them and reads the values back.
// Settings that do not fit the get-and-set pattern, such as one-way switches, the derived TS mode
// and the IP record, have their own checks. The remaining tests cover use from several threads and
// the identity of the global store.
struct BoolField {
    const char* name;
    bool (S::*get)() const;
    void (S::*set)(bool);
    bool initial;
};
struct IntField {
    const char* name;
    std::int32_t (S::*get)() const;
    void (S::*set)(std::int32_t);
    std::int32_t initial;
};
// Has no initial member because these fields are all expected to start at 0, which the default
// test checks directly.
struct Int64Field {
    const char* name;
    std::int64_t (S::*get)() const;
    void (S::*set)(std::int64_t);
};
struct TextField {
    const char* name;
    std::string (S::*get)() const;
    void (S::*set)(const std::string&);
};

// The last column is the expected default, and the wiring test stores its opposite. A new row is
// therefore covered by both tests without further code.
const BoolField kBools[] = {
    {"recordingActive", &S::GetRecordingActive, &S::SetRecordingActive, false},
    {"resetInputOnStart", &S::GetResetInputOnStart, &S::SetResetInputOnStart, true},
    {"sdiMode", &S::GetSdiMode, &S::SetSdiMode, false},
    {"iqMode", &S::GetIqMode, &S::SetIqMode, false},
    {"dabMode", &S::GetDabMode, &S::SetDabMode, false},
    {"l3Mode", &S::GetL3Mode, &S::SetL3Mode, false},
    {"t2miMode", &S::GetT2miMode, &S::SetT2miMode, false},
    {"loopFile", &S::GetLoopFile, &S::SetLoopFile, false},
    {"eraseOnlyOwnFiles", &S::GetEraseOnlyOwnFiles, &S::SetEraseOnlyOwnFiles, true},
    {"resetIndexAtRestart", &S::GetResetIndexAtRestart, &S::SetResetIndexAtRestart, false},
    {"tuneByChannel", &S::GetTuneByChannel, &S::SetTuneByChannel, false},
    {"apskEnabled", &S::GetApskEnabled, &S::SetApskEnabled, false},
    {"detailedReport", &S::GetDetailedReport, &S::SetDetailedReport, false},
    {"logDirIsRecordDir", &S::GetLogDirIsRecordDir, &S::SetLogDirIsRecordDir, true},
    {"rawMode", &S::GetRawMode, &S::SetRawMode, false},
    {"pidFilterActive", &S::GetPidFilterActive, &S::SetPidFilterActive, false},
    {"pidFilterPositive", &S::GetPidFilterPositive, &S::SetPidFilterPositive, false},
    {"pidFilterDropNull", &S::GetPidFilterDropNull, &S::SetPidFilterDropNull, false},
};

// Row order decides the number a field gets in the wiring test: the first row gets 100 and the
// last of the twenty gets 119. No default lies in that range, so a setter that does nothing is
// noticed too.
const IntField kInts[] = {
    {"dabFormat", &S::GetDabFormat, &S::SetDabFormat, 0},
    {"sdiCaptureMethod", &S::GetSdiCaptureMethod, &S::SetSdiCaptureMethod, 0},
    {"sdiVideoStandard", &S::GetSdiVideoStandard, &S::SetSdiVideoStandard, 0},
    {"ioStandard", &S::GetIoStandard, &S::SetIoStandard, 47},
    {"ioSubStandard", &S::GetIoSubStandard, &S::SetIoSubStandard, 89},
    {"sdiScaling", &S::GetSdiScaling, &S::SetSdiScaling, 0},
    {"recordMode", &S::GetRecordMode, &S::SetRecordMode, 1040},
    {"recordOption", &S::GetRecordOption, &S::SetRecordOption, 1041},
    {"eraseAgeHours", &S::GetEraseAgeHours, &S::SetEraseAgeHours, 0},
    {"maxFiles", &S::GetMaxFiles, &S::SetMaxFiles, 10},
    {"fileIndex", &S::GetFileIndex, &S::SetFileIndex, 1},
    {"deletionMethod", &S::GetDeletionMethod, &S::SetDeletionMethod, 1045},
    {"band", &S::GetBand, &S::SetBand, 1},
    {"modulation", &S::GetModulation, &S::SetModulation, 0},
    {"modulationOption", &S::GetModulationOption, &S::SetModulationOption, 0},
    {"dabServiceIndex", &S::GetDabServiceIndex, &S::SetDabServiceIndex, 0},
    {"frequencyKHz", &S::GetFrequencyKHz, &S::SetFrequencyKHz, 0},
    {"channel", &S::GetChannel, &S::SetChannel, 0},
    {"t2miOutputRate", &S::GetT2miOutputRate, &S::SetT2miOutputRate, -1},
    {"t2miPid", &S::GetT2miPid, &S::SetT2miPid, 4096},
};

const Int64Field kInt64s[] = {
    {"maxFileSizeBytes", &S::GetMaxFileSizeBytes, &S::SetMaxFileSizeBytes},
    {"loopStartOffset", &S::GetLoopStartOffset, &S::SetLoopStartOffset},
    {"loopWrapOffset", &S::GetLoopWrapOffset, &S::SetLoopWrapOffset},
    {"loopEndOffset", &S::GetLoopEndOffset, &S::SetLoopEndOffset},
};

const TextField kTexts[] = {
    {"baseFileName", &S::GetBaseFileName, &S::SetBaseFileName},
    {"recordDirectory", &S::GetRecordDirectory, &S::SetRecordDirectory},
    {"logFileName", &S::GetLogFileName, &S::SetLogFileName},
    {"logDirectory", &S::GetLogDirectory, &S::SetLogDirectory},
    {"pidFilterString", &S::GetPidFilterString, &S::SetPidFilterString},
};

TEST(SettingsStore, FreshStoreHoldsEveryDefault)
{
    // Being const, this object accepts only const getters, which the pointer types in the tables
    // demand as well.
    const S s;
    for (const auto& f : kBools)
        EXPECT_EQ((s.*f.get)(), f.initial) << f.name;
    for (const auto& f : kInts)
        EXPECT_EQ((s.*f.get)(), f.initial) << f.name;
    for (const auto& f : kInt64s)
        EXPECT_EQ((s.*f.get)(), 0) << f.name;
    for (const auto& f : kTexts)
        EXPECT_EQ((s.*f.get)(), "") << f.name;
    EXPECT_FALSE(s.GetSdiCompression());
    EXPECT_EQ(s.GetSdiSampleMode(), 4096);
    EXPECT_TRUE(s.IsTsMode());
    const char* home = std::getenv("HOME");
    // Without a usable HOME the default path is left unchecked. The test for an empty string also
    // protects the back() call below. A home of /home/u gives /home/u/Kelvra, and a home of /
    // gives /Kelvra with no doubled slash.
    if (home && *home) {
        EXPECT_EQ(s.GetRecordFile(), std::string(home) + (std::string(home).back() == '/' ? "" : "/") + "Kelvra");
    }
}

TEST(SettingsStore, EverySetReachesOnlyItsOwnField)
{
    // Distinct values everywhere, then read all back: a setter wired to the
    // wrong field shows up as a mismatch.
    S s;
    for (const auto& f : kBools)
        (s.*f.set)(!f.initial);
    std::int32_t v = 100;
    for (const auto& f : kInts)
        (s.*f.set)(v++);
    // Larger than 32 bits can hold, so a field or parameter narrowed to 32 bits would return a
    // different number.
    std::int64_t w = 5'000'000'000LL;
    for (const auto& f : kInt64s)
        (s.*f.set)(w++);
    for (const auto& f : kTexts)
        (s.*f.set)(std::string("value of ") + f.name);
    s.SetRecordFile("/data/rec.ts");

    for (const auto& f : kBools)
        EXPECT_EQ((s.*f.get)(), !f.initial) << f.name;
    // The counter restarts at the same value and the table is walked in the same order, so each
    // row expects exactly what it was given.
    v = 100;
    for (const auto& f : kInts)
        EXPECT_EQ((s.*f.get)(), v++) << f.name;
    w = 5'000'000'000LL;
    for (const auto& f : kInt64s)
        EXPECT_EQ((s.*f.get)(), w++) << f.name;
    for (const auto& f : kTexts)
        EXPECT_EQ((s.*f.get)(), std::string("value of ") + f.name) << f.name;
    EXPECT_EQ(s.GetRecordFile(), "/data/rec.ts");
}

TEST(SettingsStore, TsModeIsNoneOfSdiIqAndDab)
{
    // The three low bits run through all eight on/off combinations. For example, 5 turns on SDI
    // and DAB but not IQ, and only 0 leaves TS mode.
    for (int bits = 0; bits < 8; ++bits) {
        S s;
        s.SetSdiMode(bits & 1);
        s.SetIqMode(bits & 2);
        s.SetDabMode(bits & 4);
        EXPECT_EQ(s.IsTsMode(), bits == 0) << bits;
    }
    S s;
    s.SetSdiMode(true);
    // TS mode comes back just by switching SDI off; there is no setter for it to call.
    s.SetSdiMode(false);
    EXPECT_TRUE(s.IsTsMode());
}

TEST(SettingsStore, OneWaySwitchesStayWhereTheyWereSet)
{
    S s;
    s.SetSdiSample10Bit();
    // The default 4096 is 0x1000, so the result shows that the mode is replaced: combining the
    // bits would give 0x5000. The repeated call shows that it does not toggle either.
    EXPECT_EQ(s.GetSdiSampleMode(), 0x4000);
    s.SetSdiSample10Bit();
    EXPECT_EQ(s.GetSdiSampleMode(), 0x4000);
    s.ClearSdiCompression();
    EXPECT_FALSE(s.GetSdiCompression());
}

TEST(SettingsStore, IpParametersAreOneZeroedRecordReachedByPointer)
{
    S s;
    VzTsIpPars* p = s.GetIpParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->port, 0);
    EXPECT_EQ(p->ip[0], 0);
    // Written through the pointer with no setter call, yet the next GetIpParameters must show it,
    // so callers share the store's record and do not get a copy.
    p->port = 1234;
    EXPECT_EQ(s.GetIpParameters(), p);
    EXPECT_EQ(s.GetIpParameters()->port, 1234);
}

TEST(SettingsStore, ConcurrentGetsAndSetsSeeWholeValues)
{
    S s;
    // The two texts differ in both length and letter, so a mixture of them would equal neither.
    const std::string a(200, 'a');
    const std::string b(300, 'b');
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop changes it while threads are already running.
        // The other locals can be references, since every thread is joined before they go out of
        // scope.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Threads 0 and 2 write while 1 and 3 read.
                if (t % 2 == 0) {
                    s.SetRecordDirectory(i % 2 ? a : b);
                    s.SetFileIndex(i);
                    s.SetMaxFileSizeBytes(static_cast<std::int64_t>(i) << 33);
                    s.SetSdiMode(i % 2);
                } else {
                    const std::string d = s.GetRecordDirectory();
                    // Empty is allowed because a reader may run before the first write. A failed
                    // assertion leaves only this thread's lambda, so the joins below still happen.
                    ASSERT_TRUE(d.empty() || d == a || d == b);
                    ASSERT_GE(s.GetFileIndex(), 0);
                    ASSERT_EQ(s.GetMaxFileSizeBytes() & ((std::int64_t(1) << 33) - 1), 0);
                    (void)s.IsTsMode();
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Both writers finish with 1999, so whichever of them stores last, that is the value left.
    EXPECT_EQ(s.GetFileIndex(), 1999);
}

// Compares addresses, not contents: two equal but separate stores would fail here.
TEST(SettingsStore, GlobalStoreIsOneObject) { EXPECT_EQ(&GetSettingsStore(), &GetSettingsStore()); }

} // namespace
