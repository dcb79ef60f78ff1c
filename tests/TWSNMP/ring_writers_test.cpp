// test-label: threads
// Several writers of the main ring, each with its own handle of the area as
// separate recorder instances have, and one reader.
#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"
#include "support/TestArea.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace testsupport;
constexpr int kWriters = 4;
// Four writers send 12000 records through a ring that holds 1022, so it wraps many times and the
// writers can also run into a full ring.
constexpr int kPerWriter = 3000;

// Each value byte depends on the writer, the number and its position, modulo 256: writer 1, record
// 2, byte 3 gives 31 + 2 + 3 = 36. A mix of two records shows up as a wrong byte. The writer is
// stored plus one, which keeps 0 out of the suffix.
SnmpLinkRecord Payload(int writer, int n)
{
    SnmpLinkRecord r = SnmpRecord::MakeConnect(4, static_cast<std::uint8_t>(writer + 1));
    r.seq = static_cast<std::uint16_t>(n);
    for (std::size_t i = 0; i < sizeof r.value; ++i)
        r.value[i] = static_cast<std::uint8_t>(writer * 31 + n + i);
    return r;
}

// Takes writer and number from the record, then works out the whole value again from them. The
// range check comes first, because the caller uses the pair as the record's identity.
bool Intact(const SnmpLinkRecord& r, int& writer, int& n)
{
    writer = r.oidSuffix[1] - 1;
    n = r.seq;
    if (writer < 0 || writer >= kWriters)
        return false;
    for (std::size_t i = 0; i < sizeof r.value; ++i)
        if (r.value[i] != static_cast<std::uint8_t>(writer * 31 + n + i))
            return false;
    return true;
}

// Runs in a thread or in a child process and opens a handle of its own in both. The number moves
// on only after an Ok, so a refused record is tried again and none is skipped. It returns void
// because ASSERT_EQ needs that.
void WriteAll(int writer)
{
    os::SharedMemory mine;
    ASSERT_EQ(SnmpArea::OpenExisting(mine, SnmpArea::MainAreaPath()), 0);
    for (int n = 0; n < kPerWriter;) {
        if (SnmpArea::WriteMainRing(mine, Payload(writer, n)) == SnmpRing::RingResult::Ok)
            ++n;
        else
            std::this_thread::yield();
    }
}

// Reads until every record arrived; false on a torn or doubled record.
bool ReadAll(os::SharedMemory& main, std::string& problem)
{
    std::set<std::pair<int, int>> seen;
    SnmpLinkRecord r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The set holds each pair of writer and number once, so reaching 12000 entries proves that
    // nothing was lost. The order between writers is left open.
    while (seen.size() < std::size_t(kWriters) * kPerWriter) {
        if (std::chrono::steady_clock::now() > deadline) {
            problem = "timed out after " + std::to_string(seen.size()) + " records";
            return false;
        }
        // A result other than Ok counts as "try again", so a ring that stays corrupt is reported
        // as a timeout with the number of records read so far.
        if (SnmpRing::Read(main.Data(), r) != SnmpRing::RingResult::Ok) {
            std::this_thread::yield();
            continue;
        }
        int w, n;
        if (!Intact(r, w, n)) {
            problem = "torn record";
            return false;
        }
        if (!seen.insert({w, n}).second) {
            problem = "record read twice";
            return false;
        }
    }
    return true;
}

// The folder has to exist before the area is opened, and the ring is reset before a writer starts,
// since a later reset would throw away records. The area is closed in TearDown, before the folder
// object is destroyed.
class MainRingWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(mkdir(areas.Path().c_str(), 0700), 0);
        ASSERT_EQ(mainArea.Open(SnmpArea::MainAreaPath(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen), 0);
        SnmpRing::Reset(mainArea.Data());
    }
    void TearDown() override { mainArea.Close(); }
    PrivateAreaFolder areas;
    os::SharedMemory mainArea;
};
} // namespace

TEST_F(MainRingWriters, ThreadsWithTheirOwnHandlesNeverLoseOrTearARecord)
{
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(WriteAll, w);
    std::string problem;
    // The result is kept and checked after the joins. Leaving the test earlier would destroy
    // threads that can still be joined, which ends the whole program.
    const bool ok = ReadAll(mainArea, problem);
    for (auto& t : writers)
        t.join();
    EXPECT_TRUE(ok) << problem;
}

// The same exchange between processes, where the writers share nothing but the area itself. This
// proves that their exclusion works through the area and not through something private to one
// process.
TEST_F(MainRingWriters, ProcessesNeverLoseOrTearARecord)
{
    testsupport::TempDir dir("kelvra-ring");
    std::vector<std::unique_ptr<testsupport::TestProcess>> children;
    for (int w = 0; w < kWriters; ++w) {
        children.push_back(std::make_unique<testsupport::TestProcess>());
        ASSERT_TRUE(children.back()->Start(
            [w] {
                WriteAll(w);
                // A failed assertion in the child is not seen by the parent's test, so it is
                // passed on as exit code 1, which the check on Stop() below picks up.
                return ::testing::Test::HasFailure() ? 1 : 0;
            },
            dir.file("writer" + std::to_string(w) + ".log")));
    }
    std::string problem;
    EXPECT_TRUE(ReadAll(mainArea, problem)) << problem;
    for (auto& child : children) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return !child->Running(); }, std::chrono::seconds(60)));
        EXPECT_EQ(child->Stop(), 0) << child->Output();
    }
}
