#include "AgentSettings.h"

#include <cstdlib>
#include <grp.h>

AgentSettings AgentSettings::FromEnvironment()
{
    AgentSettings s;
    if (const char* d = std::getenv("TWSNMP_DEBUG_DIR"))
        s.debugDir = d;
    if (const char* m = std::getenv("TWSNMP_SHM_MODE")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(m, &end, 8);
        // Owner access is always needed; anything beyond rwx bits is refused.
        if (end && *end == '\0' && end != m && v <= 0777 && (v & 0600) == 0600)
            s.shmMode = static_cast<mode_t>(v);
    }
    if (const char* g = std::getenv("TWSNMP_SHM_GROUP"); g && *g) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(g, &end, 10);
        if (end && *end == '\0') {
            s.shmGroup = static_cast<gid_t>(v);
        } else {
            group grp{};
            group* found = nullptr;
            char buf[4096];
            if (getgrnam_r(g, &grp, buf, sizeof buf, &found) == 0 && found)
                s.shmGroup = found->gr_gid;
        }
    }
    return s;
}
