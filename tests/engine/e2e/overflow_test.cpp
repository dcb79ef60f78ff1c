// Hardware overflows of a simulated port on the recording road: the adapter
// manager, a real receiver and the worker's read passes, with the
// simulator's clock moved by the test so that the port's FIFO overflows
// exactly when the test says.
#include "common/TempDir.h"
#include "support/RecordingMainWindow.h"
#include "support/WorkerFakes.h"
#include "support/WriterSupport.h"

#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/ThreadMessages.h"
#include "engine/recording/WorkerThread.h"

#include <vorez/VzConstants.h>
#include <vorez/VzSim.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// Counts overflows of a simulated port up to the tenth, which must purge the buffer and raise one
// alarm. The test calls the worker's message handler and idle passes directly, and time moves only
// through AdvanceMs, so each overflow falls between two known passes. Data goes from the port's
// FIFO through the receiver and the worker into the writer's buffer. The free-byte checks hold
// only while nothing drains that buffer.
constexpr const char* kPurgeText = "Hardware Overflow. Too many occurences without recovery, Buffer is purged";

int PurgeAlarms(ReportListener& listener)
{
    // Both iterators must come from the same container, hence the local copy.
    const auto all = listener.All();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](const Reported& r) {
        return r.text == kPurgeText && r.level == LOG_ALARM && !r.toStatusBar && r.toLog;
    }));
}

TEST(E2eOverflow, TenthOverflowOfThePortPurgesTheBuffer)
{
    vzsim::Reset();
    vzsim::UseManualClock(true);
    ScopedMemoryProfile profile;
    testsupport::TempDir dir;
    testsupport::RecordingMainWindow window;
    testsupport::ScopedMainWindow installed{window};
    SettingsStore& s = GetSettingsStore();
    s.SetSdiMode(false);
    s.SetIqMode(false);
    s.SetDabMode(false);
    s.SetRecordFile(dir.file("rec"));
    s.SetRecordDirectory(dir.slash());
    s.SetBaseFileName("rec");
    s.SetRecordMode(RECORD_MODE_MANUAL);
    s.SetRecordOption(RECORD_OPTION_SINGLE_FILE);
    s.SetMaxFileSizeBytes(0);
    s.SetRecordingActive(false);

    // Polling stays off, so no second thread queries the port between the test's steps.
    AdapterManager manager(AdapterManager::Collaborators{}, AdapterManager::Polling{.startPolling = false});
    ASSERT_TRUE(manager.ScanAdapters());
    int asi = -1;
    VzHwFuncDesc port{};
    // Stops at the first ASI port before another GetInputPort call could overwrite the descriptor,
    // whose serial and port number are needed further down.
    for (int i = 0; i < manager.GetInputPortCount() && asi < 0; ++i)
        if (manager.GetInputPort(i, port) && port.caps.Has(VZ_CAP_ASI))
            asi = i;
    ASSERT_GE(asi, 0);
    ASSERT_TRUE(manager.SelectAdapter(asi));
    ASSERT_TRUE(manager.CreateReceiver(RX_TYPE_ASI));
    ASSERT_TRUE(vzsim::SetMaxFifoSize(port.serial, port.port, 1 << 20));

    ReportListener listener;
    AdapterManagerInput input(&manager);
    CFileWritingThread writer;
    CFileManagementThread fileManager;
    CWorkerThread::Collaborators parts;
    // The worker receives bare pointers. Its parts are declared before it, so they are destroyed
    // after it.
    parts.writer = &writer;
    parts.fileManager = &fileManager;
    parts.input = &input;
    parts.report = listener.Reporter();
    CWorkerThread worker(parts);
    ASSERT_TRUE(writer.Prepare(3, &worker));
    // Taken while the buffer is empty, as the baseline for both free-byte checks.
    const std::int32_t freeEmpty = writer.GetBuffer()->GetFreeBytes();

    ASSERT_EQ(worker.HandleMessage(WM_START_RECORDING, 0, 0), 0);
    ASSERT_TRUE(s.GetRecordingActive());

    // Each second without a read is more than the FIFO holds at the port's rate.
    for (int n = 1; n <= 9; ++n) {
        vzsim::AdvanceMs(1000);
        worker.RunIdlePass();
        worker.RunIdlePass(); // nothing new: the count stays
        EXPECT_EQ(worker.OverflowCount(), n);
    }
    // Eighteen passes gave nine messages: one for each overflow, none for a pass that finds
    // nothing new.
    EXPECT_EQ(window.Of(WM_HW_OVERFLOW).size(), 9u);
    EXPECT_EQ(PurgeAlarms(listener), 0);
    EXPECT_LT(writer.GetBuffer()->GetFreeBytes(), freeEmpty) << "what was read waits for the writer";

    vzsim::AdvanceMs(1000);
    const std::uint64_t readBefore = worker.BytesRead();
    worker.RunIdlePass();
    const std::uint64_t readAfterPurge = worker.BytesRead() - readBefore;
    // The tenth overflow is still announced to the window, but the count starts over at 0 instead
    // of reaching 10.
    EXPECT_EQ(worker.OverflowCount(), 0);
    EXPECT_EQ(window.Of(WM_HW_OVERFLOW).size(), 10u);
    EXPECT_EQ(PurgeAlarms(listener), 1);
    // The purge emptied the buffer; the same pass then read on into it.
    EXPECT_GT(readAfterPurge, 0u);
    // With 1000 bytes free at first and 200 read after the purge, 800 must remain. Leftovers of
    // the nine earlier seconds would make it less.
    EXPECT_EQ(writer.GetBuffer()->GetFreeBytes(), freeEmpty - static_cast<std::int32_t>(readAfterPurge));

    vzsim::PortCounters counters;
    ASSERT_TRUE(vzsim::Counters(port.serial, port.port, counters));
    // The simulator's own counter confirms that the port really lost data.
    EXPECT_GT(counters.dropped, 0);

    s.SetRecordingActive(false);
    // Shuts the manager down while the simulated device it is attached to still exists; the
    // simulator is reset only afterwards.
    manager.Shutdown();
    vzsim::Reset();
}

} // namespace
