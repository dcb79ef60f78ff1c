/*
 * Reads the executable's path from /proc/self/exe and cuts it into folder and bare name; a failed
 * read gives empty strings throughout.
 */
#include "ui/Module.h"

#include <filesystem>
#include <system_error>

namespace ui {

std::string ModulePath()
{
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string NameWithoutExtension(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    // Only the last extension goes: "a.tar.gz" becomes "a.tar". A name such as ".profile", with
    // its only dot in front, stays whole.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    // For "/kelvra" the slash is at 0 and substr would return an empty string instead of the root.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string ModuleName() { return NameWithoutExtension(ModulePath()); }

std::string ModuleDirectory() { return DirectoryOf(ModulePath()); }

} // namespace ui
