#include "support/WindowSnmpWorld.h"

#include "support/QtTestApp.h"

#include <cstdlib>

namespace testsupport {

std::unique_ptr<testsupport::SnmpWorld> MakeWindowSnmpWorld(const testsupport::TempDir& dir)
{
    // A window on a loaded machine (under a sanitizer, beside a full test
    // run) may take longer than the agent's 2050 ms to answer; the managers
    // wait 30 s for a SET's check and its SET together.
    setenv("TWSNMP_REPLY_MS", "12000", 1);
    return std::make_unique<testsupport::SnmpWorld>(
        dir, "", [](const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
            return testsupport::WaitHandlingEvents(condition, static_cast<int>(deadline.count()));
        });
}

} // namespace testsupport

// Qt is not built with ThreadSanitizer: the worker threads of its own thread
// pool (started while events are handled) look like races between
// allocations inside Qt. Races whose stacks run through Qt's libraries are
// left out of the reports of these tests; the window touches Qt from its own
// thread only. Unused without ThreadSanitizer.
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n";
}
