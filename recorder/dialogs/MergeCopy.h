#pragma once
// Joins files byte for byte into a new file. The result goes to a temporary
// file beside the target first and takes the target's name only when every
// byte reached the disk, so a failed merge leaves nothing behind. It takes
// the name by a hard link, or where the file system has none (FAT, many SMB
// shares) by a rename that never replaces; where neither is supported the
// merge is written under the name, created exclusively, and removed when it
// fails. Sources are regular files only, read to the size they had when
// their copy began.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

enum : int {
    kMergeOk = 0,
    kMergeSourceEmpty = 100,  // string-table id of the failure text
    kMergeCreateFailed = 101, // also a write that did not reach the disk
    kMergeSourceOpenFailed = 103,
};

inline constexpr std::size_t kMergePieceBytes = 10485760;

struct MergeOptions {
    std::size_t pieceBytes = kMergePieceBytes;
    // Before every piece and after each file: file number from 1, number of
    // files, percent of the current file.
    std::function<void(int file, int files, double percent)> progress;
    // Writes a piece; empty means fwrite. Tests inject a failing disk here.
    std::function<std::size_t(const char* data, std::size_t size, std::FILE* out)> write;
    // linkat() and renameat2(RENAME_NOREPLACE) between two names of the
    // target's folder (a descriptor): 0, or -1 with errno; empty means the
    // system's. Tests stand in for file systems without them here.
    std::function<int(int folder, const char* from, const char* to)> link;
    std::function<int(int folder, const char* from, const char* to)> renameNoReplace;
};

// The extension of a path: from the last "." of its file name on, the dot
// included; empty when the name has none.
std::string MergeExtension(const std::string& path);

// "<folder of firstPath>mergedFile_YYYYmmdd_HHMMSS<ext>", with "_2", "_3", ...
// before the extension while that name exists or is one of the sources.
std::string MergeTargetName(const std::string& firstPath, const std::string& extension, std::tm localTime,
                            const std::vector<std::string>& sources);

// Copies the sources in order into target; kMergeOk or a failure id. A
// source that cannot be opened, is not a regular file, or ends before the
// size it had is kMergeSourceOpenFailed. A link on the way to the target's
// folder is followed only as os::FindWritePlace allows; where one is not,
// *why (when given) names it. Temporaries that killed merges left beside
// target are removed first.
int MergeFilesInto(const std::vector<std::string>& sources, const std::string& target, const MergeOptions& options,
                   std::string* why = nullptr);
