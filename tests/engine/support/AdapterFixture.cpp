/*
 * Runs an AdapterManager against the vzsim simulation on a manual clock and collects what it
 * reports. A test may load a description of adapters; Select then builds the manager and scans if
 * need be, finds the port and selects it. The manager is addressed by position in its own list, so
 * a search by kind asks the simulation first and then looks for that serial and port in the
 * manager. Reports may come from other threads, so the log locks its vector and hands out copies.
 */
#include "support/AdapterFixture.h"

#include <algorithm>

namespace testsupport {

void AdapterReportLog::Add(const AdapterReport& report)
{
    std::lock_guard<std::mutex> guard(lock);
    reports.push_back(report);
}

std::vector<AdapterReport> AdapterReportLog::All() const
{
    std::lock_guard<std::mutex> guard(lock);
    return reports;
}

std::vector<std::string> AdapterReportLog::Texts() const
{
    std::vector<std::string> texts;
    // All takes the lock itself, so it must not be held here: std::mutex is not recursive.
    for (const AdapterReport& r : All())
        texts.push_back(r.text);
    return texts;
}

int AdapterReportLog::Count(const std::string& text) const
{
    const auto all = All();
    return static_cast<int>(
        std::count_if(all.begin(), all.end(), [&](const AdapterReport& r) { return r.text == text; }));
}

void AdapterReportLog::Clear()
{
    std::lock_guard<std::mutex> guard(lock);
    reports.clear();
}

void AdapterManagerTest::SetUp()
{
    vzsim::Reset(false);
    vzsim::UseManualClock(true);
}

void AdapterManagerTest::TearDown()
{
    // The manager goes first, while the simulation and the members its callback writes to are
    // still as the test left them.
    if (manager)
        manager->Shutdown();
    manager.reset();
    vzsim::Reset(false);
}

void AdapterManagerTest::LoadAdapters(const std::string& description)
{
    std::string error;
    // A failed ASSERT_TRUE returns from this function only, so the calling test runs on unless it
    // checks for the failure.
    ASSERT_TRUE(vzsim::LoadConfigText(description, &error)) << error;
}

AdapterManager& AdapterManagerTest::Make(bool startPolling, std::chrono::milliseconds pollPause)
{
    AdapterManager::Collaborators collaborators;
    collaborators.app = &app;
    collaborators.settings = &settings;
    // The callback captures the fixture, so the manager must not outlive it. The text arrives as a
    // view and is copied for the log.
    collaborators.report = [this](LogLevel level, std::string_view text, bool toStatusBar, bool toLog) {
        reports.Add({level, std::string(text), toStatusBar, toLog});
    };
    manager = std::make_unique<AdapterManager>(collaborators, AdapterManager::Polling{startPolling, pollPause});
    return *manager;
}

int AdapterManagerTest::IndexOf(std::int64_t serial, int port) const
{
    if (!manager)
        return -1;
    for (int i = 0; i < manager->GetInputPortCount(); ++i) {
        VzHwFuncDesc d;
        if (manager->GetInputPort(i, d) && d.serial == serial && d.port == port)
            return i;
    }
    return -1;
}

int AdapterManagerTest::IndexOf(const std::string& kind, const std::string& ifName) const
{
    for (const auto& p : vzsim::ListInputPorts()) {
        if (std::find(p.kinds.begin(), p.kinds.end(), kind) == p.kinds.end())
            continue;
        if (!ifName.empty() && p.interfaceName.find(ifName) == std::string::npos)
            continue;
        // The first match decides: if the manager does not list that port the result is -1, and
        // later ports of the kind are not tried.
        return IndexOf(p.serial, p.port);
    }
    return -1;
}

bool AdapterManagerTest::Select(std::int64_t serial, int port)
{
    if (!manager)
        Make();
    if (manager->GetInputPortCount() == 0)
        manager->ScanAdapters();
    const int index = IndexOf(serial, port);
    if (index < 0) {
        ADD_FAILURE() << "no port " << serial << "/" << port;
        return false;
    }
    const bool ok = manager->SelectAdapter(index);
    EXPECT_TRUE(ok);
    return ok;
}

bool AdapterManagerTest::Select(const std::string& kind, const std::string& ifName)
{
    if (!manager)
        Make();
    // Only an empty list is scanned, so a test that loads other adapters after a scan has to scan
    // again itself.
    if (manager->GetInputPortCount() == 0)
        manager->ScanAdapters();
    const int index = IndexOf(kind, ifName);
    if (index < 0) {
        ADD_FAILURE() << "no simulated " << kind << " port " << ifName;
        return false;
    }
    const bool ok = manager->SelectAdapter(index);
    EXPECT_TRUE(ok);
    return ok;
}

std::vector<std::string> AdapterManagerTest::Calls(const std::string& opPrefix)
{
    std::vector<std::string> calls;
    // An op shorter than the prefix never matches, and an empty prefix matches every call.
    for (const auto& t : vzsim::Trace())
        if (t.op.compare(0, opPrefix.size(), opPrefix) == 0)
            calls.push_back(t.op + "(" + t.args + ")");
    return calls;
}

} // namespace testsupport
