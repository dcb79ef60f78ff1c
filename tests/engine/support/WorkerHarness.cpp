/*
 * Starts record-harness as a child process and turns its standard output into a HarnessRun. Start
 * fixes the tag that names the run's files. Finish waits for the child, reads the two output files
 * under that tag and parses standard output line by line, with the first word as the key.
 * RunHarness joins the two calls, while VerifyWithTool runs vorez-sim to its end and picks the
 * counter range out of its report.
 */
#include "support/WorkerHarness.h"

#include "common/Tools.h"

#include "common/ChildProcess.h"
#include "common/Files.h"
#include "common/WaitUntil.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <sys/stat.h>

namespace testsupport {

bool HarnessProcess::Start(const std::string& workDir, const std::vector<std::string>& args,
                           const std::vector<std::string>& env)
{
    // The run's own files stay out of the record directory's listing.
    static int runs = 0;
    const std::string own = workDir + "/.harness";
    ::mkdir(own.c_str(), 0700);
    // The counter is shared by all HarnessProcess objects, so a second run in the same workDir
    // writes to run2 and leaves the files of run1 alone.
    tag = own + "/run" + std::to_string(++runs);
    // In workDir, so that nothing the run leaves in its current folder goes unseen.
    std::vector<std::string> command{"env", "-C", workDir, "KELVRA_PROFILE=" + tag + ".conf", "TMPDIR=" + workDir};
    // env takes NAME=value words as variables up to the first word without '=', so these must
    // precede the tool's path. A later entry for the same name wins, which lets a caller replace
    // TMPDIR.
    command.insert(command.end(), env.begin(), env.end());
    command.push_back(testsupport::ToolPath("record-harness"));
    command.insert(command.end(), args.begin(), args.end());
    // The default buffer is a quarter of the machine's memory, faulted in at
    // start: many runs side by side (and sanitizer builds) would exhaust it.
    if (std::find(args.begin(), args.end(), "--buffer-mb") == args.end())
        command.insert(command.end(), {"--buffer-mb", "32"});

    started = process.Start(command, tag + ".out", tag + ".err");
    return started;
}

bool HarnessProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds timeout) const
{
    return process.WaitForOutput(text, timeout);
}

void HarnessProcess::Signal(int sig) { process.Signal(sig); }

HarnessRun HarnessProcess::Finish()
{
    HarnessRun r;
    if (started) {
        testsupport::WaitUntil([&] { return !process.Running(); }, std::chrono::minutes(10),
                               std::chrono::milliseconds(5));
        r.exitCode = process.Stop();
        // A second Finish skips the wait and leaves exitCode at -1, as after a failed Start, but
        // still reads the files.
        started = false;
    }
    r.out = testsupport::ReadFile(tag + ".out");
    r.err = testsupport::ReadFile(tag + ".err");
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "started") {
            r.started = true;
        } else if (key == "stopped") {
            words >> r.stoppedEarlier >> r.stoppedCurrent;
        } else if (key == "file") {
            HarnessFile f;
            words >> f.path >> f.size;
            r.files.push_back(f);
        } else if (key == "earlier") {
            words >> r.earlierAfterDeletions;
        } else if (key == "overflows") {
            words >> r.overflows;
        } else if (key == "alarms") {
            words >> r.alarms;
        } else if (key == "input") {
            // "input lost 12" sets inputLost to 12; other input lines leave it at -1, which keeps
            // "not reported" apart from zero.
            std::string what;
            if (words >> what && what == "lost")
                words >> r.inputLost;
        }
    }
    return r;
}

HarnessRun RunHarness(const std::string& workDir, const std::vector<std::string>& args,
                      const std::vector<std::string>& env)
{
    HarnessProcess harness;
    harness.Start(workDir, args, env);
    return harness.Finish();
}

VerifyResult VerifyWithTool(const std::string& file)
{
    VerifyResult v;
    const testsupport::CommandResult run =
        testsupport::RunCommand({testsupport::ToolPath("vorez-sim"), "verify", file}, std::chrono::seconds(300));
    v.exitCode = run.exitCode;
    v.report = run.output;
    const auto at = v.report.find("counter: ");
    if (at != std::string::npos) {
        long long a = -1, b = -1;
        // Both numbers must parse: "counter: 5 to 9" gives 5 and 9, anything less leaves first and
        // last at -1.
        if (std::sscanf(v.report.c_str() + at, "counter: %lld to %lld", &a, &b) == 2) {
            v.first = a;
            v.last = b;
        }
    }
    return v;
}

} // namespace testsupport
