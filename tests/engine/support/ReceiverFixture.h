#pragma once
// Receivers against the simulated adapters: a context whose settings the
// test sets and whose reports it reads, and a fixture that attaches the
// device of a simulated port of the wanted kind.

#include "engine/receivers/Receiver.h"
#include "engine/receivers/ReceiverContext.h"

#include <vorez/VzDevice.h>
#include <vorez/VzSim.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RxReport {
    LogLevel level;
    std::string text;
    bool toStatusBar;
    bool toLog;
};

class RxTestContext : public ReceiverContext {
public:
    VzDevice* device = nullptr;
    int port = 1;
    int type = 0;
    bool debug1 = false;
    bool debug2 = false;
    int ioStandard = 47;
    int ioSubStandard = 89;
    bool rawMode = false;
    int sdiScaling = 0;
    int modulationOption = 0;
    std::vector<RxReport> reports;

    VzDevice& Device() override { return *device; }
    int PortNumber() override { return port; }
    int DeviceType() override { return type; }
    bool Debug1() override { return debug1; }
    bool Debug2() override { return debug2; }
    int IoStandard() override { return ioStandard; }
    int IoSubStandard() override { return ioSubStandard; }
    bool RawMode() override { return rawMode; }
    int SdiScaling() override { return sdiScaling; }
    int ModulationOption() override { return modulationOption; }
    void Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog) override
    {
        reports.push_back({level, text, toStatusBar, toLog});
    }

    std::vector<std::string> Texts() const;
    // Number of reports with exactly this text.
    int Count(const std::string& text) const;
};

// A simulated input port of a kind ("asi", "spi", "enc", "ip", "sdi", "rf",
// "iq", "dab"), optionally one whose interface name contains ifName.
std::optional<vzsim::PortInfo> RxFindPort(const std::string& kind, const std::string& ifName = "");

// Fresh simulation on a manual clock, reads traced, and the device of a port
// of the kind attached.
class RxReceiverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects a port of the kind and attaches its device; false (with a
    // test failure) when the simulation has none.
    bool UsePort(const std::string& kind, const std::string& ifName = "");
    void UsePort(const vzsim::PortInfo& port);
    // The receiver of the type on the selected port (owned by the fixture).
    CReceiver& Make(ReceiverType type);
    template <typename T>
    T& MakeAs(ReceiverType type)
    {
        return dynamic_cast<T&>(Make(type));
    }

    // Calls to the library since the last ClearTrace, as "op(args)".
    std::vector<std::string> Calls(const std::string& opPrefix = "") const;
    // Data waiting in the port's FIFO after advancing the clock so that
    // at least bytes have arrived (receiving must be on).
    int FillFifo(int bytes);

    RxTestContext ctx;
    VzDevice device;
    vzsim::PortInfo portInfo{};
    std::unique_ptr<CReceiver> receiver;
};

} // namespace testsupport
