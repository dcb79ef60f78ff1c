// test-label: threads
// PID filtering on the recording road, checked packet by packet: the
// simulated stream numbers every elementary and NULL packet, so each packet
// of the file shows whether it was kept, replaced or dropped.
#include "support/TestSupport.h"
#include "support/WorkerHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Records a simulated stream through the harness with different PID filters, then splits the file
// into packets and judges each one. ReadPackets tells the recorder's replacement packets from
// those of the stream and extracts the sequence numbers. The test loop compares PIDs with the
// filter list and uses the numbers to show that packets kept their place or, with NULL packets
// dropped, at least their order.
constexpr int kNullPid = 0x1FFF;

struct Packet {
    int pid = -1;
    bool templateNull = false; // the recorder's own NULL packet
    std::int64_t seq = -1;     // the simulator's number; -1 for PAT, PMT and template NULLs
};

// The unit is 188 or 204 bytes and has to match the port, or every packet after the first is read
// at the wrong offset. An incomplete unit at the end is not returned.
std::vector<Packet> ReadPackets(const std::string& path, int unit)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> p(static_cast<std::size_t>(unit));
    std::vector<Packet> out;
    while (in.read(reinterpret_cast<char*>(p.data()), unit)) {
        Packet k;
        EXPECT_EQ(p[0], 0x47);
        // The PID has 13 bits, five of them in the second byte: 0x41 0x01 gives 1 << 8 | 1 = 257.
        k.pid = (p[1] & 0x1F) << 8 | p[2];
        // A replacement has this exact header, 0xFF up to byte 187 and, in 204-byte units, zeros
        // after that. The stream's own NULL packets carry a number, so they fail the 0xFF check.
        bool tmpl = p[1] == 0x1F && p[2] == 0xFF && p[3] == 0x10;
        for (int i = 4; tmpl && i < 188; ++i)
            tmpl = p[static_cast<std::size_t>(i)] == 0xFF;
        for (int i = 188; tmpl && i < unit; ++i)
            tmpl = p[static_cast<std::size_t>(i)] == 0x00;
        k.templateNull = tmpl;
        if (!tmpl && p[4] == 'K' && p[5] == 'v' && p[6] == 's' && p[7] == 'q') {
            // The number follows the four marker bytes as eight bytes, highest first: a final 0x01
            // 0x02 after zeros gives 258.
            k.seq = 0;
            for (int b = 8; b < 16; ++b)
                k.seq = k.seq << 8 | p[static_cast<std::size_t>(b)];
        }
        out.push_back(k);
    }
    return out;
}

struct FilterCase {
    const char* what;
    const char* port;
    int unit;
    std::vector<std::string> options;
    std::set<int> listed;
    bool keep;     // only the listed PIDs are kept
    bool dropNull; // replaced and NULL packets are left out
};

TEST(E2ePidFilter, ReplaceKeepAndDropPacketByPacket)
{
    const FilterCase cases[] = {
        {"replace", "4702145000:1", 188, {"--pid-filter", "257 259"}, {257, 259}, false, false},
        {"replace 204", "4702145000:2", 204, {"--pid-filter", "257-257"}, {257}, false, false},
        {"keep", "4702145000:1", 188, {"--pid-filter", "257 259", "--pid-keep"}, {257, 259}, true, false},
        {"replace, drop NULL", "4702145000:1", 188, {"--pid-filter", "257", "--drop-null"}, {257}, false, true},
        {"keep, drop NULL",
         "4702145000:2",
         204,
         {"--pid-filter", "258", "--pid-keep", "--drop-null"},
         {258},
         true,
         true},
    };
    testsupport::TempDir dir;
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string rec = dir.slash() + "f" + std::to_string(++run);
        std::vector<std::string> args = {"--port", c.port, "--fast", "--bytes", "3000000", "--record-file", rec};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const HarnessRun r = RunHarness(dir.path(), args);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        const auto packets = ReadPackets(rec + ".ts", c.unit);
        ASSERT_GT(packets.size(), 1000u);

        std::int64_t start = -1, previous = -1;
        int replaced = 0, kept = 0;
        std::set<int> keptPids;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Packet& p = packets[i];
            // A replacement is only counted, yet it still takes up an index, which the position
            // check below relies on.
            if (p.templateNull) {
                EXPECT_FALSE(c.dropNull) << "packet " << i;
                ++replaced;
                continue;
            }
            const bool listed = c.listed.count(p.pid) > 0;
            // In keep mode the stream's own NULL packets must be replaced too, unless their PID is
            // listed.
            EXPECT_FALSE(c.keep ? !listed : listed) << "packet " << i << " PID " << p.pid;
            if (c.dropNull) {
                EXPECT_NE(p.pid, kNullPid) << "packet " << i;
            }
            ++kept;
            keptPids.insert(p.pid);
            if (p.seq < 0)
                continue;
            if (c.dropNull) {
                // Dropped packets leave gaps, so the numbers can only be required to rise.
                // Starting previous at -1 lets number 0 pass.
                EXPECT_GT(p.seq, previous) << "packet " << i;
            } else {
                // Nothing left out: every packet stays in its place.
                if (start < 0)
                    start = p.seq - static_cast<std::int64_t>(i);
                // If the first numbered packet is at index 3 with number 40, start is 37 and index
                // 10 must hold 47. One packet lost or added would shift all later ones.
                EXPECT_EQ(p.seq, start + static_cast<std::int64_t>(i)) << "packet " << i;
            }
            previous = p.seq;
        }
        EXPECT_GT(kept, 0);
        if (c.dropNull) {
            EXPECT_EQ(replaced, 0);
        } else {
            // Without this, a filter that did nothing could pass the position check.
            EXPECT_GT(replaced, 0);
        }
        if (c.keep) {
            // Exact equality: each listed PID occurs, and not even PID 0 gets through unlisted.
            EXPECT_EQ(keptPids, c.listed);
        } else {
            EXPECT_TRUE(keptPids.count(258) && keptPids.count(0)) << "other PIDs pass";
        }
        if (!c.keep && !c.dropNull) {
            EXPECT_TRUE(keptPids.count(kNullPid)) << "the stream's own NULL packets stay";
        }
    }
}

} // namespace
