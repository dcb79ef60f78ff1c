#pragma once
// Links and folders of other users, as a test running as root makes them:
// what another member of a shared folder could plant there.
#include "common/OtherUser.h"

#include <string>
#include <sys/types.h>

namespace testsupport {

// A user that owns a folder and neither plants links nor runs the program.
inline constexpr uid_t kFolderOwnerUid = 4242;
inline constexpr gid_t kTeamGid = 4242;

// True when this process may give files to other users (it runs as root).
bool CanPlantForOthers();

// A symbolic link at link that leads to target and belongs to owner.
// False when it cannot be made so.
bool PlantLink(const std::string& target, const std::string& link, uid_t owner);

// A folder shared by a group, as a team keeps one: mode 2775 (setgid, no
// sticky bit, so that the kernel's own link rule does not apply), owned by
// owner and group. False when it cannot be made so.
bool MakeGroupFolder(const std::string& path, uid_t owner = kFolderOwnerUid, gid_t group = kTeamGid);

} // namespace testsupport
