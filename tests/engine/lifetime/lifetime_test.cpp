// test-label: threads
// The engine's start-up and ordered end against the simulated adapters, with
// threads of the test's own.
#include "support/AdapterFixture.h"
#include "support/WorkerFakes.h"

#include "common/TempDir.h"
#include "core/VzExc.h"
#include "engine/adapters/AdapterInfoThread.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/threads/LoggingThread.h"
#include "res/StringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace testsupport;

constexpr unsigned kDeviceIndexValueId = 51; // "Device Index"

// Wires a real worker, writer, file manager and logging thread to the simulated adapters. Only the
// SNMP thread is a fake, which counts its starts and stops and can be told to refuse.
class EngineLifetimeTest : public AdapterManagerTest {
protected:
    void SetUp() override
    {
        AdapterManagerTest::SetUp();
        settings.SetRecordDirectory(dir.slash());
        settings.SetLogDirIsRecordDir(true);
        app.bufferSizeBytes = 32 << 20;
        Make(true);
        // The manager's raw pointer is taken here and again for the lifetime object, so both must
        // be built after Make.
        input = std::make_unique<AdapterManagerInput>(manager.get());
        CWorkerThread::Collaborators parts;
        parts.writer = &writer;
        parts.fileManager = &fileManager;
        parts.loggingThread = &logging;
        parts.snmpThread = &snmp;
        parts.input = input.get();
        parts.settings = &settings;
        parts.app = &app;
        parts.report = listener.Reporter();
        worker = std::make_unique<CWorkerThread>(parts);
        // Built last, because it is handed the finished manager and worker as plain pointers.
        lifetime = std::make_unique<EngineLifetime>(EngineLifetime::Collaborators{&app, manager.get(), worker.get()});
    }
    void TearDown() override
    {
        // The order matters: destroying the lifetime object runs the ordered end, which still
        // needs the worker and the manager. The worker goes next, and the base fixture is torn
        // down last.
        lifetime.reset();
        worker.reset();
        AdapterManagerTest::TearDown();
    }

    // Members are destroyed in reverse order, so the parts that the worker points to are declared
    // before it and outlive it.
    testsupport::TempDir dir;
    testsupport::FakeSnmpThread snmp;
    testsupport::ReportListener listener;
    CFileWritingThread writer;
    CFileManagementThread fileManager;
    CLoggingThread logging{{&settings}};
    std::unique_ptr<AdapterManagerInput> input;
    std::unique_ptr<CWorkerThread> worker;
    std::unique_ptr<EngineLifetime> lifetime;
};

// Follows one full cycle: the stored port is found by the scan, the callback runs between scan and
// worker start, and the shutdown undoes what the start set up.
TEST_F(EngineLifetimeTest, StartScansForTheStoredPortThenStartsTheWorkerAndShutdownEndsBothInOrder)
{
    // The stored port: the second input port of the scan.
    const auto ports = vzsim::ListInputPorts();
    ASSERT_GE(ports.size(), 2u);
    char key[64];
    // The port is padded to two digits, so serial 4702199000 with port 1 becomes "4702199000_01".
    std::snprintf(key, sizeof key, "%lld_%.2d", static_cast<long long>(ports[1].serial), ports[1].port);
    ASSERT_TRUE(ProfileSection::WriteStringIn("SelectedDevice", ResString(kDeviceIndexValueId), key));
    // Moves the current profile section away from the one just written, so Start cannot find the
    // stored port merely because its section was left selected.
    ProfileSection::Set("Other");
    // A stale index that Start has to replace with the index of the stored port.
    app.adapterIndex = 7;

    bool scannedBeforeWorker = false;
    // The callback has to see a finished scan, running adapter polling and a worker that is not
    // yet started. It returns void, as ASSERT_TRUE requires, and a failed assertion there leaves
    // only the lambda, not the test.
    lifetime->Start([&] {
        scannedBeforeWorker =
            manager->GetInputPortCount() > 0 && !worker->IsStarted() && manager->InfoThread().IsStarted();
        // The index is already the one Start looked up, so the stored port is attached before the
        // worker runs.
        ASSERT_TRUE(manager->SelectAdapter(app.adapterIndex));
    });
    EXPECT_TRUE(scannedBeforeWorker);
    EXPECT_TRUE(lifetime->IsStarted());
    EXPECT_EQ(app.selectedDevice, key);
    EXPECT_TRUE(app.selectedDeviceFound);
    EXPECT_EQ(IndexOf(ports[1].serial, ports[1].port), app.adapterIndex);
    EXPECT_TRUE(worker->IsStarted());
    EXPECT_EQ(snmp.starts, 1);
    EXPECT_TRUE(fileManager.IsStarted());
    EXPECT_TRUE(logging.IsStarted());
    ASSERT_NE(writer.GetBuffer(), nullptr);
    EXPECT_TRUE(manager->IsAttached());

    lifetime->Shutdown();
    EXPECT_FALSE(lifetime->IsStarted());
    EXPECT_FALSE(worker->IsStarted());
    EXPECT_EQ(snmp.stops, 1);
    EXPECT_FALSE(fileManager.IsStarted());
    EXPECT_FALSE(logging.IsStarted());
    EXPECT_EQ(writer.GetBuffer(), nullptr);
    EXPECT_FALSE(manager->InfoThread().IsStarted());
    EXPECT_FALSE(manager->IsAttached());

    lifetime->Shutdown(); // a second end does nothing
    EXPECT_EQ(snmp.stops, 1);
}

// With nothing stored the stale index 3 falls back to 0 and the worker still starts; a missing
// selection is not an error. Start is also called without a callback here.
TEST_F(EngineLifetimeTest, StartWithoutAStoredPortLeavesTheSectionOnSelectedDevice)
{
    app.adapterIndex = 3;
    lifetime->Start();
    EXPECT_EQ(app.adapterIndex, 0);
    EXPECT_EQ(app.selectedDevice, "");
    EXPECT_FALSE(app.selectedDeviceFound);
    EXPECT_EQ(ProfileSection::Get(), "SelectedDevice");
    EXPECT_TRUE(worker->IsStarted());
}

TEST_F(EngineLifetimeTest, AWorkerThatDoesNotStartThrowsAndShutdownStillEndsThePolling)
{
    // The refusal of the SNMP thread is what makes the worker's start fail.
    snmp.startOk = false;
    try {
        lifetime->Start();
        FAIL() << "Start returned";
    } catch (const VzExc& e) {
        EXPECT_EQ(e.type, 0);
        EXPECT_EQ(e.message, "Failed to initialise worker thread");
    }
    // The exception leaves a half-started engine: the adapter polling began before the worker and
    // is still running, so Shutdown must end it even though Start never completed.
    EXPECT_FALSE(worker->IsStarted());
    EXPECT_TRUE(manager->InfoThread().IsStarted());
    lifetime->Shutdown();
    EXPECT_FALSE(manager->InfoThread().IsStarted());
}

TEST_F(EngineLifetimeTest, TheEndIsRunByTheDestructorWhenForgotten)
{
    lifetime->Start();
    ASSERT_TRUE(worker->IsStarted());
    // The later reset in TearDown then acts on an empty pointer, which does nothing.
    lifetime.reset();
    EXPECT_FALSE(worker->IsStarted());
    EXPECT_FALSE(manager->InfoThread().IsStarted());
}

} // namespace
