#pragma once
// Runs record-harness and vorez-sim from the build's bin directory and reads
// what they report.
#include "common/ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct HarnessFile {
    std::string path;
    std::uint64_t size = 0;
};

struct HarnessRun {
    int exitCode = -1;
    std::string out, err;
    bool started = false;
    std::uint64_t stoppedEarlier = 0, stoppedCurrent = 0;
    std::uint64_t earlierAfterDeletions = 0; // once the file manager's work is done
    std::vector<HarnessFile> files;
    int overflows = -1;
    int alarms = -1;
    std::int64_t inputLost = -1; // datagrams an IP port lost before its FIFO in the run
};

// record-harness with the arguments; env adds "NAME=value" entries. Every
// run gets its own profile file in workDir, and runs in workDir.
class HarnessProcess {
public:
    bool Start(const std::string& workDir, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
    // Waits until standard output holds text.
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) const;
    // SIGTERM or SIGINT ends the recording before its time.
    void Signal(int sig);
    // Waits for the run's end; what it reported.
    HarnessRun Finish();

private:
    testsupport::TestProcess process;
    std::string tag;
    bool started = false;
};

// A run from its start to its end.
HarnessRun RunHarness(const std::string& workDir, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

struct VerifyResult {
    int exitCode = -1;
    std::string report;
    std::int64_t first = -1, last = -1; // the "counter: A to B" line
};
VerifyResult VerifyWithTool(const std::string& file);

} // namespace testsupport
