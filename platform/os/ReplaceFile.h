#pragma once
// Whole-file replacement that a crash or a full disk cannot leave half done:
// the new text goes to a temporary beside the file, reaches the disk, and
// takes the file's name in one rename.
#include <string>
#include <string_view>
#include <sys/types.h>

namespace os {

// What kind of file a mode names, for messages: "a directory", "a FIFO", ...
const char* FileKindText(mode_t mode);

// The file that a replacement of path replaces: path itself or, when it is
// a symbolic link, the file the link leads to (which need not exist yet),
// so that the link stays and its target sees the change. False, with the
// reason, when the path leads to anything but a regular file.
bool ResolveReplaceTarget(const std::string& path, std::string* target, std::string* why);

// Replaces file by bytes. The file keeps its mode; a new file gets newMode
// (the umask applies). 0, or the errno of the step that failed; then the
// file is as it was and the temporary is gone.
int ReplaceFile(const std::string& file, std::string_view bytes, mode_t newMode);

// The folder part of a path: "." when it has none, "/" for a file in the root.
std::string ParentFolder(const std::string& path);

} // namespace os
