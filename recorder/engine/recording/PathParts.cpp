/*
 * Cuts a path after its last slash and the remaining name at its last dot; dir, fname and ext
 * joined again give the path.
 */
#include "engine/recording/PathParts.h"

#include <cstring>

PathParts::PathParts(const char* fullPath)
{
    if (fullPath)
        Split(*this, fullPath);
}

bool PathParts::Split(PathParts& record, const char* fullPath)
{
    // Cleared first, so a refused path leaves nothing from earlier use.
    record = PathParts();
    if (!fullPath || std::strlen(fullPath) > kMaxPath)
        return false;
    record.path = fullPath;
    const std::size_t slash = record.path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    record.dir = record.path.substr(0, nameStart);
    const std::string name = record.path.substr(nameStart);
    // Only the name's own last dot starts the extension, never a folder's.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        record.fname = name;
    } else {
        // A name of a.b.ts gives a.b and .ts; .ts alone gives an empty fname.
        record.fname = name.substr(0, dot);
        record.ext = name.substr(dot);
    }
    return true;
}
