#pragma once
// What a process killed while it wrote a file leaves behind: its temporary
// beside the file, no longer locked by anyone.
#include "common/ChildProcess.h"
#include "os/TempFiles.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>

namespace testsupport {

// A child makes the temporary of base and is killed with SIGKILL; true when
// it died so.
inline bool LeaveTempOfKilledWriter(const std::string& base)
{
    TestProcess writer;
    const bool started = writer.Start(
        [&] {
            std::string name;
            if (os::CreateTempAt(AT_FDCWD, base, 0600, &name) >= 0)
                ::raise(SIGKILL);
            return 1;
        },
        "/dev/null");
    return started && writer.WaitForExit(std::chrono::seconds(30)) && writer.EndSignal() == SIGKILL;
}

} // namespace testsupport
