#pragma once
// The project's own tools beside the tests: where they are, and vorez-sim's
// verdict on a recording.
#include <string>
#include <vector>

namespace testsupport {

// The tool's path in KELVRA_BIN_DIR, else in the running test's own folder.
std::string ToolPath(const std::string& name);

// vorez-sim verify's report on the file.
std::string VerifyReport(const std::string& file);

// True when the report says the recording is intact, with no gap and no
// duplicate.
bool ReportsIntact(const std::string& report);

// The files of the series baseName in folder ("<base>_YYYYMMDD_HHMMSS_NNNNN.ts"),
// in index order.
std::vector<std::string> SeriesFilesIn(const std::string& folder, const std::string& baseName);

} // namespace testsupport
