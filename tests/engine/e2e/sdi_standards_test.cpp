// test-label: threads
// Every SDI video standard is recorded from a port described with it: the
// real engine through record-harness, checked by vorez-sim and by the file's
// header.
#include "support/TestSupport.h"
#include "support/WorkerHarness.h"

#include <vorez/VzVidStdInfo.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// One row per parameterised run. The code and alias flag go into the simulator's configuration,
// while width and height are what the recorded header must state.
struct StandardCase {
    int code;         // on the wire
    bool alias;       // 525 and 625 lines reported as 1 and 2
    const char* kind; // the least port kind that carries the standard
    std::uint16_t width, height;
};

// GoogleTest finds this by argument-dependent lookup, so a failing case prints as "88 as its alias
// on sdi" rather than as raw bytes.
void PrintTo(const StandardCase& c, std::ostream* os)
{
    *os << c.code << (c.alias ? " as its alias" : "") << " on " << c.kind;
}

// Expands the ranges into one case per code: 2 + 8 + 13 + 6 + 6 + 5 gives 40, and the two alias
// cases make 42.
std::vector<StandardCase> AllStandards()
{
    // Both ends are inclusive, so a range with equal ends, such as 88 to 88, yields exactly one
    // case.
    struct Range {
        int first, last;
        const char* kind;
        std::uint16_t width, height;
    };
    const Range ranges[] = {
        {88, 88, "sdi", 720, 487},      {89, 89, "sdi", 720, 576},     {80, 87, "hdsdi", 1280, 720},
        {67, 79, "hdsdi", 1920, 1080},  {56, 61, "3gsdi", 1920, 1080}, {50, 55, "12gsdi", 3840, 2160},
        {62, 66, "12gsdi", 3840, 2160},
    };
    std::vector<StandardCase> cases;
    for (const Range& r : ranges)
        for (int code = r.first; code <= r.last; ++code)
            cases.push_back({code, false, r.kind, r.width, r.height});
    // The alias cases keep the code and size of the plain ones; only the flag differs, so the file
    // must come out with the same frame size and dimensions.
    cases.push_back({88, true, "sdi", 720, 487});
    cases.push_back({89, true, "sdi", 720, 576});
    return cases;
}

// Reads big-endian, so the bytes 00 00 01 E7 give 487. The cast to unsigned char matters where
// char is signed: a byte of 0x80 or more would otherwise sign-extend and overwrite the higher
// bytes. The caller must make sure that four bytes exist from the given position.
std::uint32_t Be32(const std::string& s, std::size_t at)
{
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

std::uint16_t Be16(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) << 8 | static_cast<unsigned char>(s[at + 1]));
}

class E2eSdiStandard : public testing::TestWithParam<StandardCase> {};

TEST_P(E2eSdiStandard, IsRecordedInWholeFramesBehindItsHeader)
{
    const StandardCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string config = dir.slash() + "sdi.conf";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the harness is started with its path.
    std::ofstream(config) << "[device 4702199000]\ntype = 2199\nport 1 = SDI " << c.kind
                          << "\nport 1 video = " << c.code << "\nport 1 video-alias = " << (c.alias ? "yes" : "no")
                          << "\n";
    // A few frames: a 2160p frame is about 25 MB.
    const std::int64_t frame = VzSdiFrameSize(c.code, true);
    HarnessProcess run;
    ASSERT_TRUE(run.Start(dir.path(),
                          {"--port", "4702199000:1", "--fast", "--bytes", std::to_string(2 * frame), "--record-file",
                           dir.slash() + "rec"},
                          {"VOREZ_SIM_CONFIG=" + config}));
    // A port whose frames cannot be read would never reach the bytes.
    if (!run.WaitForOutput("stopped", std::chrono::seconds(60)))
        run.Signal(SIGTERM);
    const HarnessRun r = run.Finish();
    // From here on the size, header and tool checks rely on a normal exit and exactly one file;
    // the harness output is attached to explain a failure.
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    ASSERT_EQ(r.files.size(), 1u) << r.out;
    ASSERT_EQ(r.files[0].path, dir.slash() + "rec.sdi");

    // The longer of the two header sizes is read in either case. With a 48-byte header the last
    // six bytes are already frame data, which the checks below do not touch.
    std::string head(54, '\0');
    ASSERT_TRUE(std::ifstream(r.files[0].path, std::ios::binary).read(head.data(), 54));
    // The top bit of byte 29 tells a 54-byte header from a 48-byte one, and the first frame starts
    // right behind it.
    const std::uint64_t headerSize = (head[29] & 0x80) ? 54 : 48;
    EXPECT_EQ(Be32(head, 8), static_cast<std::uint32_t>(frame));
    EXPECT_EQ(Be16(head, 31), c.width);
    EXPECT_EQ(Be16(head, 33), c.height);
    const std::uint32_t frames = Be32(head, 12);
    EXPECT_GE(frames, 2u);
    // Equality rules out a partial last frame: with a 48-byte header and 2 frames the file must be
    // exactly 48 + 2 * frame bytes long.
    EXPECT_EQ(r.files[0].size, headerSize + std::uint64_t{frames} * static_cast<std::uint64_t>(frame));
    const VerifyResult v = VerifyWithTool(r.files[0].path);
    EXPECT_EQ(v.exitCode, 0) << v.report;
}

INSTANTIATE_TEST_SUITE_P(EveryStandard, E2eSdiStandard, testing::ValuesIn(AllStandards()),
                         [](const testing::TestParamInfo<StandardCase>& i) {
                             // Test names must be unique within the suite, and code 88 occurs
                             // twice, so the suffix separates Code88 from Code88Alias.
                             return "Code" + std::to_string(i.param.code) + (i.param.alias ? "Alias" : "");
                         });

} // namespace
