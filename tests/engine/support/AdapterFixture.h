#pragma once
// The adapter manager against the simulated adapters: a manager of its own
// with a private application object, settings store and in-memory profile,
// whose reports the test reads.

#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzSim.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

struct AdapterReport {
    LogLevel level;
    std::string text;
    bool toStatusBar;
    bool toLog;
};

// Reports from any thread.
class AdapterReportLog {
public:
    void Add(const AdapterReport& report);
    std::vector<AdapterReport> All() const;
    std::vector<std::string> Texts() const;
    int Count(const std::string& text) const;
    void Clear();

private:
    mutable std::mutex lock;
    std::vector<AdapterReport> reports;
};

class AdapterManagerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the simulated adapters by a description.
    void LoadAdapters(const std::string& description);
    // A manager of the test's own; without polling unless asked.
    AdapterManager& Make(bool startPolling = false,
                         std::chrono::milliseconds pollPause = std::chrono::milliseconds(500));
    // Position in the manager's port list of the first simulated port of the
    // kind ("asi", "sdi", "rf", "ip", ...), optionally with ifName in its
    // interface name; -1 when none.
    int IndexOf(const std::string& kind, const std::string& ifName = "") const;
    int IndexOf(std::int64_t serial, int port) const;
    // Scans (when not done) and selects a port; fails the test when absent.
    bool Select(const std::string& kind, const std::string& ifName = "");
    bool Select(std::int64_t serial, int port);
    // The calls to the library since the last ClearTrace, "op(args)", with
    // the given prefix.
    static std::vector<std::string> Calls(const std::string& opPrefix = "");

    CKelvraApp app;
    SettingsStore settings;
    AdapterReportLog reports;
    ScopedMemoryProfile profile;
    std::unique_ptr<AdapterManager> manager;
};

} // namespace testsupport
