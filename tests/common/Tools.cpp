#include "common/Tools.h"

#include "common/ChildProcess.h"

#include <chrono>
#include <cstdlib>
#include <unistd.h>

namespace testsupport {

std::string ToolPath(const std::string& name)
{
    const char* dir = std::getenv("KELVRA_BIN_DIR");
    if (dir && *dir)
        return std::string(dir) + "/" + name;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./x");
    return path.substr(0, path.rfind('/') + 1) + name;
}

std::string VerifyReport(const std::string& file)
{
    return RunCommand({ToolPath("vorez-sim"), "verify", file}, std::chrono::seconds(60)).output;
}

bool ReportsIntact(const std::string& report)
{
    return report.find("result: intact") != std::string::npos && report.find("gaps: 0 ") != std::string::npos &&
           report.find("duplicates: 0") != std::string::npos;
}

} // namespace testsupport
