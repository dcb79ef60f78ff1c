#pragma once
// What the agent takes from its environment at load.
//   TWSNMP_DEBUG_DIR   directory of the diagnostic files (none: no files)
//   TWSNMP_SHM_MODE    octal mode of the shared areas (default 0660); the
//                      owner's read and write bits are needed
//   TWSNMP_SHM_GROUP   group name or number given to the areas (default: the
//                      agent's own group)
//   TWSNMP_SHM_DIR     the folder of the shared areas, TWSNMP_SHM_PREFIX:
//                      see twsnmp/SnmpArea.h
#include <optional>
#include <string>
#include <sys/types.h>

struct AgentSettings {
    std::string debugDir;
    mode_t shmMode = 0660;
    gid_t shmGroup = static_cast<gid_t>(-1);
    std::string shmFolder;
    bool shmFolderNamed = false; // by TWSNMP_SHM_DIR, not implied by the user
    unsigned replyMs = 0;        // TWSNMP_REPLY_MS; 0: the agent's own wait for a recorder's answer

    // The settings, or nothing with `error` saying which value cannot be used.
    static std::optional<AgentSettings> FromEnvironment(std::string& error);
};
