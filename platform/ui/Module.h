#pragma once
// The program's own executable: its path, its name and its folder, read
// from /proc/self/exe (argv[0] can name anything).
#include <string>

namespace ui {

// Full path of the running executable; empty when it cannot be read.
std::string ModulePath();
// File name without folder and extension: "kelvra" for /usr/bin/kelvra.
std::string ModuleName();
// Folder of the executable without a trailing separator.
std::string ModuleDirectory();

// The parts of a path, for the three functions above.
std::string NameWithoutExtension(const std::string& path);
std::string DirectoryOf(const std::string& path);

} // namespace ui
