/*
 * Reads the agent's environment variables one after another into a single settings value and stops
 * at the first one it cannot use, with a message in error that quotes the refused text. A variable
 * that is not set leaves the member's default; one that is set but empty is refused for the mode,
 * the group and the reply time.
 */
#include "AgentSettings.h"

#include "twsnmp/SnmpArea.h"

#include <cstdlib>
#include <grp.h>
#include <vector>

std::optional<AgentSettings> AgentSettings::FromEnvironment(std::string& error)
{
    AgentSettings s;
    if (const char* d = std::getenv("TWSNMP_DEBUG_DIR"))
        s.debugDir = d;
    if (const char* m = std::getenv("TWSNMP_SHM_MODE")) {
        char* end = nullptr;
        // Base 8 applies without a leading zero: "640" gives 0640, while "0440" fails the owner
        // test below because 0440 & 0600 is 0400.
        const unsigned long v = std::strtoul(m, &end, 8);
        // Owner access is always needed; anything beyond rwx bits is refused.
        if (*m == '\0' || *end != '\0' || *m == '-' || v > 0777 || (v & 0600) != 0600) {
            error = std::string("TWSNMP_SHM_MODE \"") + m +
                    "\" cannot be used (an octal mode of at most 0777 "
                    "that gives the owner read and write)";
            return std::nullopt;
        }
        s.shmMode = static_cast<mode_t>(v);
    }
    if (const char* g = std::getenv("TWSNMP_SHM_GROUP")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(g, &end, 10);
        // The largest gid_t is left out, as it marks a group not set; text that is no such number
        // is looked up as a name.
        if (*g != '\0' && *g != '-' && *end == '\0' && v < static_cast<unsigned long>(static_cast<gid_t>(-1))) {
            s.shmGroup = static_cast<gid_t>(v);
        } else {
            group grp{};
            group* found = nullptr;
            std::vector<char> buf(16384);
            if (*g == '\0' || getgrnam_r(g, &grp, buf.data(), buf.size(), &found) != 0 || !found) {
                error = std::string("TWSNMP_SHM_GROUP \"") + g + "\" names no group";
                return std::nullopt;
            }
            s.shmGroup = found->gr_gid;
        }
    }
    if (const char* r = std::getenv("TWSNMP_REPLY_MS")) {
        char* end = nullptr;
        const unsigned long v = std::strtoul(r, &end, 10);
        // strtoul would skip spaces and take a sign, so the first character must be a digit.
        if (*r < '0' || *r > '9' || *end != '\0' || v < 1 || v > 60000) {
            error = std::string("TWSNMP_REPLY_MS \"") + r + "\" cannot be used (milliseconds from 1 to 60000)";
            return std::nullopt;
        }
        s.replyMs = static_cast<unsigned>(v);
    }
    s.shmFolder = SnmpArea::Folder();
    const char* named = std::getenv("TWSNMP_SHM_DIR");
    s.shmFolderNamed = named && *named;
    if (s.shmFolder[0] != '/') {
        error = "TWSNMP_SHM_DIR \"" + s.shmFolder + "\" is not an absolute path";
        return std::nullopt;
    }
    return s;
}
