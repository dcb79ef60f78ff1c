/*
 * Brings the agent up and down inside the SNMP service host and gives the host the subtrees it
 * serves. Attach tells from the host's image whether this is the service; if so it reads the
 * settings, opens the diagnostics, claims the main area and empties its ring. Init then marks the
 * service up, clears the session slots and starts the worker, and InitEx hands out the remaining
 * subtrees through the counter it shares with Init. Detach stops the worker before it releases
 * what that thread uses.
 */
#include "Agent.h"

#include "AreaAccess.h"
#include "LogThread.h"
#include "PathSplitter.h"
#include "ServedEnterpriseTable.h"
#include "SnmpLogControl.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpLog.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpSharedMemory.h"
#include "twsnmp/SnmpTime.h"

#include "os/DebugOutput.h"
#include "os/SharedFolder.h"

#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
constexpr const char* kTraceDllMain = "SNMPlogDllMain.txt";
constexpr const char* kTraceInit = "SNMPlogInit.txt";
constexpr const char* kTraceGetNext = "GetNextRequest.txt";

// The subtrees handed to the host; they stay valid while the library is loaded.
UINT g_viewIds[ServedEnterpriseCount][7];

// Builds the enterprise's OID in static storage and lends it to the view, so the ids are not the
// host's to free. A table value of 47251 gives 1.3.6.1.4.1.47251 with idLength 7. Callers keep
// entry below ServedEnterpriseCount.
void FillView(unsigned entry, AsnObjectIdentifier* view)
{
    UINT* ids = g_viewIds[entry];
    const UINT prefix[6] = {1, 3, 6, 1, 4, 1};
    std::memcpy(ids, prefix, sizeof prefix);
    ids[6] = ServedEnterpriseTable[entry];
    if (view) {
        view->idLength = 7;
        view->ids = ids;
    }
}
} // namespace

CAgent& CAgent::Instance()
{
    static CAgent agent;
    return agent;
}

TWSNMP_COMBufferHeaderLine* CAgent::Header() const { return static_cast<TWSNMP_COMBufferHeaderLine*>(mainArea.Data()); }

// The range test comes first, so that 255, the "no slot" answer of FindFreeSession, never indexes
// the array.
bool CAgent::HoldsViews(unsigned session) const { return session < SNMP_MAX_SESSIONS && holdsViews[session].load(); }

void CAgent::Trace(const char* file, const std::string& line) const
{
    if (diag.IsOpen())
        diag.AppendLine(file, line);
}

// A second call while attached changes nothing. After a false return attached stays unset and
// Detach does nothing, so each failing path has to release what it opened itself.
bool CAgent::Attach(const char* hostImage)
{
    if (attached)
        return true;
    const std::string image = hostImage ? hostImage : "";
    isService = IsSnmpServiceHost(image);
    hostName = isService ? "WindowsSnmp" : PathSplitter(image).GetTitle();
    if (!isService) {
        // A recorder process: the library only serves its exported functions.
        attached = true;
        return true;
    }

    std::string why;
    const std::optional<AgentSettings> fromEnvironment = AgentSettings::FromEnvironment(why);
    if (!fromEnvironment) {
        os::DebugPrintf("TWSNMP: %s; the agent does not serve\n", why.c_str());
        return false;
    }
    settings = *fromEnvironment;
    // A reply time of 0 keeps the default budget of 2050 ms.
    if (settings.replyMs)
        budgetMs = settings.replyMs;
    diag.Open(settings.debugDir);
    Trace(kTraceDllMain, "case DLL_PROCESS_ATTACH");
    if (diag.IsOpen())
        diag.Truncate(kTraceGetNext);

    if (diag.IsOpen()) {
        const std::string logName = "TWSNMP_" + hostName + ".txt";
        // Opened and closed at once only to learn whether the file can be written; logging stays
        // off when it cannot. The log thread gets the path, not this descriptor.
        const int fd = diag.OpenFile(logName, O_WRONLY | O_CREAT | O_APPEND);
        if (fd >= 0) {
            close(fd);
            SnmpLog::SetLogEnabled(true);
            Trace(kTraceDllMain, "gb_EnableLog = true;");
            if (!SnmpLog::GetLoggingThread()) {
                auto* log = new CLogThread(diag.Path() + "/" + logName, *clock.load());
                log->InitInstance();
                log->StartLog();
                delete SnmpLog::SetLoggingThread(log);
                Trace(kTraceDllMain, "SnmpLog::GetLoggingThread()->StartLog();");
            }
        }
    }

    os::SharedMemoryOptions opt;
    opt.mode = settings.shmMode;
    opt.group = settings.shmGroup;
    opt.requireOwner = true;
    // The way out for failures once the diagnostics are open. It is not used after the base
    // pointer is published below, so it has no pointer to withdraw.
    auto refuse = [&](const std::string& reason) {
        os::DebugPrintf("TWSNMP: %s; the agent does not serve\n", reason.c_str());
        Trace(kTraceDllMain, "I'm exiting DllMain!");
        mainArea.Close();
        // A refused load gets no detach: the log must not outlive it.
        StopLog();
        diag.Close();
        return false;
    };
    if (!os::PrepareSharedFolder(settings.shmFolder, settings.shmMode, settings.shmGroup, why)) {
        // The folder the service's user implies: the setting that names another.
        if (!settings.shmFolderNamed)
            why += " (TWSNMP_SHM_DIR names a folder to use instead)";
        return refuse(why);
    }
    const std::string mainPath = SnmpArea::MainAreaPath(settings.shmFolder);
    const int err = mainArea.Open(mainPath, SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen, opt);
    if (err != 0) {
        Trace(kTraceDllMain, "hMapObject == NULL. GetLastError = " + std::to_string(err));
        return refuse(err == EPERM ? mainPath + " belongs to another user or is no area"
                                   : "cannot open " + mainPath + ": " + std::strerror(err));
    }
    // One agent per area: a second one would reset the rings and sessions
    // under the first. The lock goes with the area's descriptor, also when
    // the process dies; the recorders' ring lock is of another kind.
    struct flock serving {};
    // Locks the single byte at offset 0. The empty braces also zero l_pid, which an open file
    // description lock requires; F_OFD_SETLK fails at once instead of waiting for the holder.
    serving.l_type = F_WRLCK;
    serving.l_whence = SEEK_SET;
    serving.l_len = 1;
    if (fcntl(mainArea.Fd(), F_OFD_SETLK, &serving) != 0)
        return refuse("another agent already serves " + mainPath);
    if (!EnforceAreaAccess(mainArea, opt, why))
        return refuse(why);
    // Published only after the lock is held and the access check has passed, so the rest of the
    // library does not see an area that is then refused.
    SnmpSharedMemory::SetSharedMemoryBasePointer(Header());
    if (mainArea.Created()) {
        std::memset(mainArea.Data(), 0, SNMP_AREA_SIZE);
        Trace(kTraceDllMain, "fInit");
        Trace(kTraceDllMain, "gb_IAmTheWindowsService");
    }
    // Index 1 on both sides means an empty ring; the 0 that the memset leaves lies outside 1..1023
    // and would count as Corrupt. Session entries of a left-over area stay until Init frees them.
    TWSNMP_COMBufferHeaderLine* h = Header();
    // Whether new or left over, the rings start empty.
    Shared::Store(h->mainReadIndex, SNMP_RING_FIRST);
    Shared::Store(h->mainWriteIndex, SNMP_RING_FIRST);
    Shared::Store(h->trapReadIndex, SNMP_RING_FIRST);
    SnmpTime::Init();

    attached = true;
    SnmpLog::LogMessage("TWSNMP.dll loaded", SNMP_LOG_INFO);
    Trace(kTraceDllMain, "TWSNMP.dll loaded by " + hostName);
    Trace(kTraceDllMain, "I'm exiting DllMain!");
    return true;
}

// Takes the log out of the shared place before ending it, so that later lookups no longer find a
// thread about to be deleted.
void CAgent::StopLog()
{
    if (CLogThread* log = SnmpLog::SetLoggingThread(nullptr)) {
        log->ExitInstance();
        delete log;
    }
    SnmpLog::SetLogEnabled(false);
}

// Wakes the worker from its sleep and waits for it to end; does nothing when none runs. Init and
// Detach call it before taking any session lock, because the join would hang if the worker needed
// a lock its caller held.
void CAgent::StopWorker()
{
    if (worker.joinable()) {
        worker.request_stop();
        sleepCv.notify_all();
        worker.join();
    }
    worker = std::jthread();
}

void CAgent::Detach()
{
    if (!attached)
        return;
    Trace(kTraceDllMain, "case DLL_PROCESS_DETACH");
    // The worker uses the log, the areas and the event: it stops first.
    StopWorker();
    if (trapEvent.fd >= 0) {
        close(trapEvent.fd);
        trapEvent.fd = -1;
    }

    if (isService && mainArea.IsOpen()) {
        TWSNMP_COMBufferHeaderLine* h = Header();
        for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
            std::lock_guard lock(sessionLock[s]);
            // Either sign is enough: the state lies in shared memory that other processes can
            // change, while holdsViews is the agent's own record of views to release.
            if (Shared::Load(h->sessionState[s]) != SESSION_FREE || holdsViews[s]) {
                ReleaseViewsLocked(s);
                SnmpSession::FreeSessionId(static_cast<char>(s));
            }
        }
        Shared::Store(h->serviceUp, std::uint8_t(0));
        Trace(kTraceDllMain, "Service down!");
        Shared::Store(h->mainReadIndex, SNMP_RING_FIRST);
        Shared::Store(h->mainWriteIndex, SNMP_RING_FIRST);
        // Comes after the loop, since FreeSessionId reaches the header through this pointer, and
        // before Close, so that nobody fetches the address of an unmapped area.
        SnmpSharedMemory::SetSharedMemoryBasePointer(nullptr);
        mainArea.Close();
    }

    StopLog();
    Trace(kTraceDllMain, "Exit process detach");
    Trace(kTraceDllMain, "I'm exiting DllMain!");
    diag.Close();

    // Starting again at 0 lets a later Attach and Init hand out the subtrees from the first table
    // entry.
    regCounter = 0;
    passCounter = 0;
    isService = false;
    attached = false;
}

BOOL CAgent::Init(HANDLE* trapEventOut, AsnObjectIdentifier* supportedView)
{
    Trace(kTraceInit, "Enter Init");
    // The event is kept across repeated calls, so the host gets the same handle again. If it
    // cannot be made, the host receives null and Init still returns TRUE.
    if (trapEvent.fd < 0) {
        trapEvent.fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (trapEvent.fd < 0)
            Trace(kTraceInit, "Failed to create event. GetLastError = " + std::to_string(errno));
    }
    if (trapEventOut)
        *trapEventOut = trapEvent.fd >= 0 ? &trapEvent : nullptr;

    TWSNMP_COMBufferHeaderLine* h = Header();
    if (h) {
        Shared::Store(h->serviceUp, std::uint8_t(1));
        Trace(kTraceInit, "Service up!");
    } else {
        Trace(kTraceInit, "g_pSharedMemory == NULL");
    }
    // A worker from an earlier Init must be gone before the slots it works on are cleared and a
    // new one starts.
    StopWorker();
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        std::lock_guard lock(sessionLock[s]);
        ReleaseViewsLocked(s);
        SnmpSession::FreeSessionId(static_cast<char>(s));
        seq[s] = 0;
    }
    if (workerAutostart && h)
        worker = std::jthread([this](std::stop_token st) { WorkerLoop(st); });
    startTick.store(clock.load()->TickMs());

    if (regCounter < ServedEnterpriseCount) {
        Trace(kTraceInit, "SnmpExtensionInit: " + std::to_string(ServedEnterpriseTable[regCounter]));
        FillView(regCounter, supportedView);
        ++regCounter;
    }
    Trace(kTraceInit, "Exit Init");
    return TRUE;
}

// Continues where Init left the counter. With three table entries, Init gives entry 0, two calls
// here give 1 and 2, and the next returns FALSE. It also returns FALSE before Init has handed out
// the first.
BOOL CAgent::InitEx(AsnObjectIdentifier* supportedView)
{
    if (regCounter == 0 || regCounter >= ServedEnterpriseCount)
        return FALSE;
    Trace(kTraceInit, "SnmpExtensionInitEx: " + std::to_string(ServedEnterpriseTable[regCounter]));
    FillView(regCounter, supportedView);
    ++regCounter;
    return TRUE;
}
