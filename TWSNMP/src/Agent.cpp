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

TWSNMP_COMBufferHeaderLine* CAgent::Header() const { return static_cast<TWSNMP_COMBufferHeaderLine*>(main_.Data()); }

bool CAgent::HoldsViews(unsigned session) const { return session < SNMP_MAX_SESSIONS && holdsViews_[session].load(); }

void CAgent::Trace(const char* file, const std::string& line) const
{
    if (diag_.IsOpen())
        diag_.AppendLine(file, line);
}

bool CAgent::Attach(const char* hostImage)
{
    if (attached_)
        return true;
    const std::string image = hostImage ? hostImage : "";
    isService_ = IsSnmpServiceHost(image);
    hostName_ = isService_ ? "WindowsSnmp" : PathSplitter(image).GetTitle();
    if (!isService_) {
        // A recorder process: the library only serves its exported functions.
        attached_ = true;
        return true;
    }

    std::string why;
    const std::optional<AgentSettings> settings = AgentSettings::FromEnvironment(why);
    if (!settings) {
        os::DebugPrintf("TWSNMP: %s; the agent does not serve\n", why.c_str());
        return false;
    }
    settings_ = *settings;
    diag_.Open(settings_.debugDir);
    Trace(kTraceDllMain, "case DLL_PROCESS_ATTACH");
    if (diag_.IsOpen())
        diag_.Truncate(kTraceGetNext);

    if (diag_.IsOpen()) {
        const std::string logName = "TWSNMP_" + hostName_ + ".txt";
        const int fd = diag_.OpenFile(logName, O_WRONLY | O_CREAT | O_APPEND);
        if (fd >= 0) {
            close(fd);
            SnmpLog::SetLogEnabled(true);
            Trace(kTraceDllMain, "gb_EnableLog = true;");
            if (!SnmpLog::GetLoggingThread()) {
                auto* log = new CLogThread(diag_.Path() + "/" + logName, *clock_.load());
                log->InitInstance();
                log->StartLog();
                delete SnmpLog::SetLoggingThread(log);
                Trace(kTraceDllMain, "SnmpLog::GetLoggingThread()->StartLog();");
            }
        }
    }

    os::SharedMemoryOptions opt;
    opt.mode = settings_.shmMode;
    opt.group = settings_.shmGroup;
    opt.requireOwner = true;
    auto refuse = [&](const std::string& reason) {
        os::DebugPrintf("TWSNMP: %s; the agent does not serve\n", reason.c_str());
        Trace(kTraceDllMain, "I'm exiting DllMain!");
        main_.Close();
        // A refused load gets no detach: the log must not outlive it.
        StopLog();
        diag_.Close();
        return false;
    };
    const int err = main_.Open(SnmpArea::MainAreaName(), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen, opt);
    if (err != 0) {
        Trace(kTraceDllMain, "hMapObject == NULL. GetLastError = " + std::to_string(err));
        return refuse(err == EPERM ? SnmpArea::MainAreaName() + " belongs to another user"
                                   : "cannot open " + SnmpArea::MainAreaName() + ": " + std::strerror(err));
    }
    // One agent per area: a second one would reset the rings and sessions
    // under the first. The lock goes with the area's descriptor, also when
    // the process dies; the recorders' ring lock is of another kind.
    struct flock serving {};
    serving.l_type = F_WRLCK;
    serving.l_whence = SEEK_SET;
    serving.l_len = 1;
    if (fcntl(main_.Fd(), F_OFD_SETLK, &serving) != 0)
        return refuse("another agent already serves " + SnmpArea::MainAreaName());
    if (!EnforceAreaAccess(main_, opt, why))
        return refuse(why);
    SnmpSharedMemory::SetSharedMemoryBasePointer(Header());
    if (main_.Created()) {
        std::memset(main_.Data(), 0, SNMP_AREA_SIZE);
        Trace(kTraceDllMain, "fInit");
        Trace(kTraceDllMain, "gb_IAmTheWindowsService");
    }
    TWSNMP_COMBufferHeaderLine* h = Header();
    // Whether new or left over, the rings start empty.
    Shared::Store(h->mainReadIndex, SNMP_RING_FIRST);
    Shared::Store(h->mainWriteIndex, SNMP_RING_FIRST);
    Shared::Store(h->trapReadIndex, SNMP_RING_FIRST);
    SnmpTime::Init();

    attached_ = true;
    SnmpLog::LogMessage("TWSNMP.dll loaded", SNMP_LOG_INFO);
    Trace(kTraceDllMain, "TWSNMP.dll loaded by " + hostName_);
    Trace(kTraceDllMain, "I'm exiting DllMain!");
    return true;
}

void CAgent::StopLog()
{
    if (CLogThread* log = SnmpLog::SetLoggingThread(nullptr)) {
        log->ExitInstance();
        delete log;
    }
    SnmpLog::SetLogEnabled(false);
}

void CAgent::StopWorker()
{
    if (worker_.joinable()) {
        worker_.request_stop();
        sleepCv_.notify_all();
        worker_.join();
    }
    worker_ = std::jthread();
}

void CAgent::Detach()
{
    if (!attached_)
        return;
    Trace(kTraceDllMain, "case DLL_PROCESS_DETACH");
    // The worker uses the log, the areas and the event: it stops first.
    StopWorker();
    if (trapEvent_.fd >= 0) {
        close(trapEvent_.fd);
        trapEvent_.fd = -1;
    }

    if (isService_ && main_.IsOpen()) {
        TWSNMP_COMBufferHeaderLine* h = Header();
        for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
            std::lock_guard lock(sessionLock_[s]);
            if (Shared::Load(h->sessionState[s]) != SESSION_FREE || holdsViews_[s]) {
                ReleaseViewsLocked(s);
                SnmpSession::FreeSessionId(static_cast<char>(s));
            }
        }
        Shared::Store(h->serviceUp, std::uint8_t(0));
        Trace(kTraceDllMain, "Service down!");
        Shared::Store(h->mainReadIndex, SNMP_RING_FIRST);
        Shared::Store(h->mainWriteIndex, SNMP_RING_FIRST);
        SnmpSharedMemory::SetSharedMemoryBasePointer(nullptr);
        main_.Close();
    }

    StopLog();
    Trace(kTraceDllMain, "Exit process detach");
    Trace(kTraceDllMain, "I'm exiting DllMain!");
    diag_.Close();

    regCounter_ = 0;
    passCounter_ = 0;
    isService_ = false;
    attached_ = false;
}

BOOL CAgent::Init(HANDLE* trapEvent, AsnObjectIdentifier* supportedView)
{
    Trace(kTraceInit, "Enter Init");
    if (trapEvent_.fd < 0) {
        trapEvent_.fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (trapEvent_.fd < 0)
            Trace(kTraceInit, "Failed to create event. GetLastError = " + std::to_string(errno));
    }
    if (trapEvent)
        *trapEvent = trapEvent_.fd >= 0 ? &trapEvent_ : nullptr;

    TWSNMP_COMBufferHeaderLine* h = Header();
    if (h) {
        Shared::Store(h->serviceUp, std::uint8_t(1));
        Trace(kTraceInit, "Service up!");
    } else {
        Trace(kTraceInit, "g_pSharedMemory == NULL");
    }
    StopWorker();
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        std::lock_guard lock(sessionLock_[s]);
        ReleaseViewsLocked(s);
        SnmpSession::FreeSessionId(static_cast<char>(s));
        seq_[s] = 0;
    }
    if (workerAutostart_ && h)
        worker_ = std::jthread([this](std::stop_token st) { WorkerLoop(st); });
    startTick_.store(clock_.load()->TickMs());

    if (regCounter_ < ServedEnterpriseCount) {
        Trace(kTraceInit, "SnmpExtensionInit: " + std::to_string(ServedEnterpriseTable[regCounter_]));
        FillView(regCounter_, supportedView);
        ++regCounter_;
    }
    Trace(kTraceInit, "Exit Init");
    return TRUE;
}

BOOL CAgent::InitEx(AsnObjectIdentifier* supportedView)
{
    if (regCounter_ == 0 || regCounter_ >= ServedEnterpriseCount)
        return FALSE;
    Trace(kTraceInit, "SnmpExtensionInitEx: " + std::to_string(ServedEnterpriseTable[regCounter_]));
    FillView(regCounter_, supportedView);
    ++regCounter_;
    return TRUE;
}
