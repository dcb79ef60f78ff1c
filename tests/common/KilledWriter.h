#pragma once
// What a process killed while it wrote a file leaves behind: its temporary
// beside the file, no longer locked by anyone.
#include "os/TempFiles.h"

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// A child makes the temporary of base and is killed with SIGKILL; true when
// it died so.
inline bool LeaveTempOfKilledWriter(const std::string& base)
{
    const pid_t child = ::fork();
    if (child == 0) {
        std::string name;
        if (os::CreateTempBeside(base, 0600, &name) >= 0)
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace testsupport
