#pragma once
// A path split into drive, directory, name and extension. There are no
// drives here, so drive is always empty.

#include <cstddef>
#include <string>

struct PathParts {
    // Longer paths are refused rather than cut, so that a cut path can never
    // name a different folder.
    static constexpr std::size_t kMaxPath = 4095;

    std::string path;
    std::string drive;
    std::string dir;   // with its trailing '/'; empty when the path has none
    std::string fname; // the name without its extension
    std::string ext;   // from the last '.' of the name on, with the dot

    PathParts() = default;
    explicit PathParts(const char* fullPath);

    // False for a null path or one longer than kMaxPath (all parts empty).
    static bool Split(PathParts& record, const char* fullPath);
};
