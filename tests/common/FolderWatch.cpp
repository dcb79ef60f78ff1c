/*
 * Follows a folder through inotify on a background thread that adds and subtracts matching names
 * and records the peak. The thread runs only if the watch was set up. It alone touches the running
 * count, while the peak is atomic and can be read at any time; only after Finish does it cover
 * every queued event.
 */
#include "common/FolderWatch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

FolderWatch::FolderWatch(const std::string& dir, std::string namePrefix)
    : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
      prefix(std::move(namePrefix))
{
    watching =
        fd >= 0 && ::inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) >= 0;
    if (watching)
        thread = std::thread([this] { Run(); });
}

FolderWatch::~FolderWatch()
{
    // The thread must be joined before the descriptor it polls is closed.
    Finish();
    if (fd >= 0)
        ::close(fd);
}

bool FolderWatch::Finish()
{
    ending = true;
    if (thread.joinable())
        thread.join();
    return watching;
}

void FolderWatch::Run()
{
    alignas(inotify_event) char buf[64 * 1024];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // Once asked to end, it ends when no event is left to read.
        const int ready = ::poll(&p, 1, 20);
        if (ready <= 0) {
            if (ending)
                return;
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            // Advances before the filter, so that a skipped event still moves the loop on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            if (e->len == 0 || std::strncmp(e->name, prefix.c_str(), prefix.size()) != 0)
                continue;
            // Create, create, delete, create counts 1, 2, 1, 2 and leaves a peak of 2.
            count += (e->mask & (IN_CREATE | IN_MOVED_TO)) ? 1 : -1;
            most.store(std::max(most.load(), count));
        }
    }
}

} // namespace testsupport
