/*
 * Sets up one receiver on one simulated port. UsePort attaches the port's device and copies its
 * number and type into the context, Make then creates the receiver on that context, and FillFifo
 * moves the manual clock until data has arrived. Receiver, context and device depend on each other
 * in that order, so they are released starting with the receiver.
 */
#include "support/ReceiverFixture.h"

#include <vorez/VzConstants.h>
#include <vorez/VzInpChannel.h>

#include <algorithm>

namespace testsupport {

std::vector<std::string> RxTestContext::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& r : reports)
        texts.push_back(r.text);
    return texts;
}

int RxTestContext::Count(const std::string& text) const
{
    return static_cast<int>(
        std::count_if(reports.begin(), reports.end(), [&](const RxReport& r) { return r.text == text; }));
}

std::optional<vzsim::PortInfo> RxFindPort(const std::string& kind, const std::string& ifName)
{
    for (const auto& p : vzsim::ListInputPorts()) {
        if (std::find(p.kinds.begin(), p.kinds.end(), kind) == p.kinds.end())
            continue;
        if (!ifName.empty() && p.interfaceName.find(ifName) == std::string::npos)
            continue;
        return p;
    }
    return std::nullopt;
}

void RxReceiverTest::SetUp()
{
    vzsim::Reset(false);
    vzsim::UseManualClock(true);
    vzsim::SetTraceReads(true);
    // RxTestContext::Device dereferences this pointer, so it must be set before a receiver asks
    // for its device.
    ctx.device = &device;
}

void RxReceiverTest::TearDown()
{
    // The receiver reaches the device through ctx, so it is destroyed before the device is
    // detached.
    receiver.reset();
    device.Detach();
    vzsim::Reset(false);
}

bool RxReceiverTest::UsePort(const std::string& kind, const std::string& ifName)
{
    auto p = RxFindPort(kind, ifName);
    if (!p) {
        ADD_FAILURE() << "no simulated " << kind << " port " << ifName;
        return false;
    }
    UsePort(*p);
    return true;
}

void RxReceiverTest::UsePort(const vzsim::PortInfo& port)
{
    receiver.reset();
    portInfo = port;
    if (device.IsAttached())
        device.Detach();
    // A failed attach is recorded but does not stop the set-up; the context is still filled in.
    EXPECT_EQ(device.AttachToSerial(port.serial), VOREZ_OK);
    ctx.port = port.port;
    ctx.type = port.typeNumber;
}

CReceiver& RxReceiverTest::Make(ReceiverType type)
{
    // The new receiver is created before the previous one is deleted, and references from an
    // earlier Make are invalid afterwards.
    receiver.reset(CReceiver::CreateByType(type, ctx));
    return *receiver;
}

std::vector<std::string> RxReceiverTest::Calls(const std::string& opPrefix) const
{
    std::vector<std::string> calls;
    for (const auto& t : vzsim::Trace()) {
        if (t.op.rfind(opPrefix, 0) != 0)
            continue;
        calls.push_back(t.op + "(" + t.args + ")");
    }
    return calls;
}

int RxReceiverTest::FillFifo(int bytes)
{
    int load = 0;
    // At most 100000 steps of 100 microseconds, or 10 simulated seconds, so a port that delivers
    // nothing ends the loop. The result may then be below bytes, and callers should check it.
    for (int i = 0; i < 100000; ++i) {
        receiver->Channel().GetFifoLoad(load);
        if (load >= bytes)
            break;
        vzsim::AdvanceTime(std::chrono::microseconds(100));
    }
    return load;
}

} // namespace testsupport
