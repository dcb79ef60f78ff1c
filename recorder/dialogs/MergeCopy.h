#pragma once
// Joins files byte for byte into a new file. The result goes to a temporary
// file beside the target first and takes the target's name only when every
// byte reached the disk, so a failed merge leaves nothing behind.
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
};

// The extension of a path: from the last "." of its file name on, the dot
// included; empty when the name has none.
std::string MergeExtension(const std::string& path);

// "<folder of firstPath>mergedFile_YYYYmmdd_HHMMSS<ext>", with "_2", "_3", ...
// before the extension while that name exists or is one of the sources.
std::string MergeTargetName(const std::string& firstPath, const std::string& extension, std::tm localTime,
                            const std::vector<std::string>& sources);

// Copies the sources in order into target; kMergeOk or a failure id.
int MergeFilesInto(const std::vector<std::string>& sources, const std::string& target, const MergeOptions& options);
