#pragma once
// Whole-file replacement that a crash or a full disk cannot leave half done:
// the new text goes to a temporary beside the file, reaches the disk, and
// takes the file's name in one rename.
#include "os/WritePlace.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace os {

// What a replacement keeps of the file it replaces: always its mode, and
enum class Keep {
    // its owner and group; a file whose owner and group cannot be given to
    // the new one (a run as root replacing a user's file keeps them, a user
    // cannot give a group they are not in) is not replaced.
    OwnerAndGroup,
    // the same, but a file of the program's user whose group they cannot
    // give is rewritten in place, so that nobody gains or loses access by
    // it. That is not one step: the caller keeps other writers out.
    OwnerAndGroupOrInPlace,
    // what the writer can give: a file of another user becomes the
    // writer's, keeping its group where the writer is in it; otherwise the
    // writer's group gets no more than others have.
    WhatCanBeKept,
};

// Replaces the file at place by bytes, keeping of it what keep says. A new
// file gets newMode (the umask applies). 0, or the errno of the step that
// failed; then the file is as it was and the temporary is gone. *why says
// what a refusal means.
int ReplaceFile(const WritePlace& place, std::string_view bytes, mode_t newMode, std::string* why,
                Keep keep = Keep::OwnerAndGroup);

// The same for the file that path leads to (FindWritePlace, a link followed
// as it allows, so that the link stays and its target sees the change).
int ReplaceFile(const std::string& file, std::string_view bytes, mode_t newMode, std::string* why,
                Keep keep = Keep::OwnerAndGroup);

// The folder part of a path: "." when it has none, "/" for a file in the root.
std::string ParentFolder(const std::string& path);

} // namespace os
