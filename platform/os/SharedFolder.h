#pragma once
// The folder that holds a set of shared-memory areas. Only its owner and
// group may create names in it, so no other local user can take an area's
// name first.
#include <string>
#include <sys/types.h>

namespace os {

// The folder's mode for areas of `areaMode`: whoever may read an area may
// enter the folder, and others never write into it.
mode_t SharedFolderMode(mode_t areaMode);

// For the creator of the areas: makes the folder when it is missing, with
// SharedFolderMode(areaMode) and `group` ((gid_t)-1: the process's own).
// A folder that is a link, that another user owns or that others may write
// into is refused; an own folder is given that mode and group. False with
// `why` when the folder cannot be used.
bool PrepareSharedFolder(const std::string& path, mode_t areaMode, gid_t group, std::string& why);

// For a user of the areas: 0 when it may use `path`, a folder (not a link)
// that others may not write into, owned by this process's user or by root,
// or else shared with it through the folder's group alone: the process is a
// member of that group and the folder gives other users nothing. Otherwise
// an errno value (EPERM for a folder it may not use) and `why`, which names
// the folder.
int CheckSharedFolder(const std::string& path, std::string& why);

} // namespace os
