/*
 * Finds the project's programs, runs the verifier and reads its text report, and lists a recording
 * series by index.
 */
#include "common/Tools.h"

#include "common/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

std::string ToolPath(const std::string& name)
{
    const char* dir = std::getenv("KELVRA_BIN_DIR");
    if (dir && *dir)
        return std::string(dir) + "/" + name;
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./x");
    // Cuts the program's own name off but keeps the slash; the fallback "./x" becomes "./" plus
    // the tool's name.
    return path.substr(0, path.rfind('/') + 1) + name;
}

std::string VerifyReport(const std::string& file) { return RunCommand({ToolPath("vorez-sim"), "verify", file}).output; }

bool ReportsIntact(const std::string& report)
{
    return report.find("result: intact") != std::string::npos && report.find("gaps: 0 ") != std::string::npos &&
           report.find("duplicates: 0") != std::string::npos;
}

std::vector<std::string> SeriesFilesIn(const std::string& folder, const std::string& baseName)
{
    const std::regex name(baseName + R"(_\d{8}_\d{6}_(\d{5})\.ts)");
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string file = e.path().filename().string();
        std::smatch m;
        if (std::regex_match(file, m, name))
            found.emplace_back(m[1].str(), e.path().string());
    }
    // The captured index has exactly five digits, so text order is number order: "00002" sorts
    // before "00010". Equal indexes fall back to the path.
    std::sort(found.begin(), found.end());
    std::vector<std::string> files;
    for (const auto& [index, path] : found)
        files.push_back(path);
    return files;
}

} // namespace testsupport
