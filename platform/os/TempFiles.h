#pragma once
// Temporary files beside the file they become: "<base>.kelvra-XXXXXX", six
// letters or digits (a mark of their own, so that no file of the user's, such
// as "<base>.backup", is ever taken for one). While its creator holds it
// open, a temporary is locked (flock), so that one left behind by a process
// that died can be told from one that is being written.
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace os {

// Creates "<base>.kelvra-XXXXXX" exclusively in the folder held by folder (a
// descriptor, or AT_FDCWD), never through a link, with mode (the umask and a
// default ACL apply, as to any new file) and locks it. Returns the descriptor
// and sets *name (taken in that folder, as base is), or -1 with errno.
int CreateTempAt(int folder, const std::string& base, mode_t mode, std::string* name);

// Removes from the folder held by folder (a descriptor, O_PATH will do) the
// files "<stem>.kelvra-XXXXXX" for which isOwnStem(stem) holds, that are
// regular files of this user and that nobody holds locked. Returns how many
// were removed.
int RemoveStaleTemps(int folder, const std::function<bool(std::string_view stem)>& isOwnStem);

} // namespace os
