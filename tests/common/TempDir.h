#pragma once
// A fresh private directory under $TMPDIR (or /tmp), removed with
// everything in it.
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    // The directory's name starts with prefix; throws when none can be made.
    explicit TempDir(const std::string& prefix = "kelvra-test");
    // The same in parent instead of $TMPDIR.
    TempDir(const std::string& prefix, const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return dir; } // without trailing '/'
    std::string slash() const { return dir + "/"; } // with trailing '/'
    std::string file(const std::string& name) const { return dir + "/" + name; }
    std::vector<std::string> Files() const; // entry names, sorted

private:
    std::string dir;
};

} // namespace testsupport
