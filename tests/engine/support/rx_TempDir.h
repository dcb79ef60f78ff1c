/*
 * Creates a uniquely named directory on construction and deletes its tree on destruction.
 */
#pragma once
// A private temporary directory, removed with everything in it.

#include <cstdlib>
#include <filesystem>
#include <string>

class RxTempDir {
public:
    RxTempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "kelvra-rx-XXXXXX").string();
        if (char* p = ::mkdtemp(tmpl.data()))
            path_ = p;
    }
    ~RxTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would share the path, and whichever object died first would delete the directory
    // under the other.
    RxTempDir(const RxTempDir&) = delete;
    RxTempDir& operator=(const RxTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
