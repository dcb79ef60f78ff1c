/*
 * Runs the recorder's end of a shared-memory link to the SNMP agent. Connect attaches the main
 * area and queues a connect record in its ring; once the session's slot is in the created state,
 * ConnectAck maps the two session areas and claims the slot. ReadRequest then takes requests from
 * the out ring, SendResponse puts answers into the in ring, and traps go through the main ring.
 * The mutex views guards the mappings, and methods ending in Locked expect it to be held. Where
 * wakeLock is needed as well, it is taken after views.
 */
#include "snmp_link/SnmpLink.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "os/DebugOutput.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpSharedMemory.h"

namespace {

// One limit serves both the application id and the instance; 0 is refused, as numbering starts at
// 1.
bool InRange(std::uint8_t value) { return value >= 1 && value <= SNMP_MAX_APP_INSTANCE; }

bool Matches(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t instance)
{
    return record.oidSuffix[0] == id && record.oidSuffix[1] == instance;
}

} // namespace

SnmpLink& SnmpLink::GetInstance()
{
    static SnmpLink instance;
    return instance;
}

SnmpLink::~SnmpLink()
{
    std::lock_guard<std::mutex> guard(views);
    DetachLocked();
}

void SnmpLink::CheckAlive(const std::string& line) const
{
    // Diagnostics only where the agent's setting asks for them.
    const char* dir = std::getenv("TWSNMP_DEBUG_DIR");
    if (!dir || !*dir)
        return;
    std::ofstream file(std::string(dir) + "/CheckAlive.txt", std::ios::app);
    if (file)
        file << line << '\n';
}

LinkResult SnmpLink::AttachLocked()
{
    if (main.IsOpen() && AgentGoneLocked()) {
        // Its session is gone with it; the next call attaches afresh.
        CheckAlive("The SNMP service's shared memory is gone or no longer kept");
        DetachLocked();
        return LinkResult::NoAgent;
    }
    if (main.IsOpen())
        return LinkResult::Done;
    std::string why;
    if (const int err = SnmpArea::OpenMain(main, why); err != 0) {
        CheckAlive(" hMapObject == NULL, GetLastError = " + std::to_string(err));
        // A folder it may not use is named, once while it stays so.
        if (err == EPERM && why != refusal)
            os::DebugPrintf("SNMP link: %s\n", why.c_str());
        refusal = err == EPERM ? why : std::string();
        return LinkResult::NoAgent;
    }
    refusal.clear();
    SnmpSharedMemory::SetSharedMemoryBasePointer(SnmpArea::Header(main));
    // The current beat is the baseline, so a newly attached agent gets the full timeout before it
    // counts as gone.
    lastHeartbeat = Shared::Load(SnmpArea::Header(main)->heartbeatSeconds);
    heartbeatSeen = std::chrono::steady_clock::now();
    CheckAlive("Found the Windows Snmp Service shared memory");
    return LinkResult::Done;
}

// Watches whether the beat changes instead of comparing it with a clock, so the agent's clock need
// not agree with ours. The time runs from the call that last saw a new beat.
bool SnmpLink::AgentGoneLocked()
{
    // A removed area (the service ended, or made a new one) has no name any more.
    struct stat info {};
    if (fstat(main.Fd(), &info) != 0 || info.st_nlink == 0)
        return true;
    const std::int64_t beat = Shared::Load(SnmpArea::Header(main)->heartbeatSeconds);
    const auto now = std::chrono::steady_clock::now();
    if (beat != lastHeartbeat) {
        lastHeartbeat = beat;
        heartbeatSeen = now;
        return false;
    }
    return now - heartbeatSeen > kHeartbeatTimeout;
}

// The session goes first, and the shared base pointer is cleared before the area closes, so that
// it never points into a closed mapping.
void SnmpLink::DetachLocked()
{
    DropSessionLocked();
    if (main.IsOpen()) {
        SnmpSharedMemory::SetSharedMemoryBasePointer(nullptr);
        main.Close();
    }
}

// A negative result means no session, which also covers a main area that is not open.
int SnmpLink::SessionLocked(std::uint8_t id, std::uint8_t instance) const
{
    if (!main.IsOpen())
        return -1;
    return SnmpSession::GetCurrentSnmpSessionId(SNMP_RECORDER_PEN, static_cast<char>(id), static_cast<char>(instance));
}

// Done means only that the request is queued; the session is usable after ConnectAck. With
// connected set, the existing session must still be found and its views are kept. The ring is
// checked before the ranges, so a bad id on a full ring answers RingFull.
LinkResult SnmpLink::Connect(std::uint8_t id, std::uint8_t instance, bool connected)
{
    std::lock_guard<std::mutex> guard(views);
    if (const LinkResult r = AttachLocked(); r != LinkResult::Done)
        return r;
    TWSNMP_COMBufferHeaderLine* header = SnmpArea::Header(main);
    if (Shared::Load(header->serviceUp) == 0)
        return LinkResult::NoAgent;
    if (connected && SessionLocked(id, instance) < 0)
        return LinkResult::NoSession;
    if (!connected)
        DropSessionLocked(); // views of an earlier session are stale now
    if (SnmpRing::IsFull(header))
        return LinkResult::RingFull;
    if (!InRange(id))
        return LinkResult::IdOutOfRange;
    if (!InRange(instance))
        return LinkResult::InstanceOutOfRange;
    SnmpLinkRecord record{};
    record.pen = SNMP_RECORDER_PEN;
    record.oidSuffix[0] = id;
    record.oidSuffix[1] = instance;
    record.recType = SNMP_REC_CONNECT;
    return SnmpArea::WriteMainRing(main, record) == SnmpRing::RingResult::Ok ? LinkResult::Done : LinkResult::RingFull;
}

// Both areas are opened before the slot is claimed, so a failure to open leaves the slot's state
// untouched and the call can be repeated.
LinkResult SnmpLink::ConnectAck(std::uint8_t id, std::uint8_t instance)
{
    std::lock_guard<std::mutex> guard(views);
    const int s = SessionLocked(id, instance);
    if (s < 0)
        return LinkResult::NoSession;
    TWSNMP_COMBufferHeaderLine* header = SnmpArea::Header(main);
    if (Shared::Load(header->sessionState[s]) != SESSION_CREATED)
        return LinkResult::NotCreated;
    DropSessionLocked();
    if (SnmpArea::OpenExisting(in, SnmpArea::InAreaPath(unsigned(s), SnmpArea::FolderOf(main))) != 0)
        return LinkResult::InOpenFailed;
    if (SnmpArea::OpenExisting(out, SnmpArea::OutAreaPath(unsigned(s), SnmpArea::FolderOf(main))) != 0) {
        in.Close();
        return LinkResult::OutOpenFailed;
    }
    // The agent may have given the slot up meanwhile (it timed the half-open
    // session out): only a slot still waiting for us becomes ours.
    std::uint8_t expected = SESSION_CREATED;
    if (!std::atomic_ref<std::uint8_t>(header->sessionState[s])
             .compare_exchange_strong(expected, SESSION_CONNECTED, std::memory_order_acq_rel)) {
        in.Close();
        out.Close();
        return LinkResult::NotCreated;
    }
    {
        // Notify uses outWake under this lock alone, without views, so opening it here must
        // exclude Notify.
        std::lock_guard<std::mutex> guard(wakeLock);
        // Without the wake-ups requests are still found, by polling.
        inWake.OpenExisting(SnmpWake::NameFor(in.Name()));
        outWake.OpenExisting(SnmpWake::NameFor(out.Name()));
    }
    SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned(s), in.Data());
    SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned(s), out.Data());
    session = s;
    heldId = id;
    heldInstance = instance;
    Shared::Store(header->sessionPen[s], SNMP_RECORDER_PEN);
    Shared::Store(header->sessionApId[s], id);
    Shared::Store(header->sessionApInst[s], instance);
    return LinkResult::Done;
}

LinkResult SnmpLink::Disconnect(std::uint8_t id, std::uint8_t instance)
{
    std::lock_guard<std::mutex> guard(views);
    const int s = SessionLocked(id, instance);
    if (s < 0)
        return LinkResult::NoSession;
    TWSNMP_COMBufferHeaderLine* header = SnmpArea::Header(main);
    if (Shared::Load(header->sessionState[s]) != SESSION_CONNECTED)
        return LinkResult::NotConnected;
    // Our views are given up before the slot is marked free, because a free slot may go to another
    // session.
    DropSessionLocked();
    Shared::Store(header->sessionState[s], std::uint8_t(SESSION_FREE));
    SnmpSession::FreeSessionId(static_cast<char>(s));
    return LinkResult::Done;
}

void SnmpLink::DropSession()
{
    std::lock_guard<std::mutex> guard(views);
    DropSessionLocked();
}

// Works on this process's side only: the slot's state in the header stays as it is. Calling it
// without a session does no harm.
void SnmpLink::DropSessionLocked()
{
    if (session >= 0) {
        SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned(session), nullptr);
        SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned(session), nullptr);
    }
    session = -1;
    {
        std::lock_guard<std::mutex> guard(wakeLock);
        inWake.Close();
        outWake.Close();
    }
    in.Close();
    out.Close();
}

// The result of attaching is ignored on purpose of the lookup: without an agent there is no
// session, so the answer is true.
bool SnmpLink::IsInstanceFree(std::uint8_t id, std::uint8_t instance)
{
    std::lock_guard<std::mutex> guard(views);
    AttachLocked();
    return SessionLocked(id, instance) < 0;
}

// Returns the lowest instance without a session: with 1 and 2 taken, it gives 3. Nothing is
// reserved, so another process may take it before Connect. On false, instance is left unchanged.
bool SnmpLink::FindFreeInstance(std::uint8_t id, std::uint8_t& instance)
{
    std::lock_guard<std::mutex> guard(views);
    if (AttachLocked() != LinkResult::Done)
        return false;
    for (std::uint8_t i = 1; i <= SNMP_MAX_APP_INSTANCE; ++i) {
        if (SessionLocked(id, i) < 0) {
            instance = i;
            return true;
        }
    }
    return false;
}

LinkResult SnmpLink::SendResponse(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t instance)
{
    if (record.pen != SNMP_RECORDER_PEN || !Matches(record, id, instance))
        return LinkResult::RecordMismatch;
    std::lock_guard<std::mutex> guard(views);
    const int s = SessionLocked(id, instance);
    if (s < 0)
        return LinkResult::NoSession;
    if (session != s)
        return LinkResult::NotMapped;
    if (SnmpRing::Write(in.Data(), record) != SnmpRing::RingResult::Ok)
        return LinkResult::RingFull;
    // Comes after the write, so that a woken reader finds the record already in the ring.
    inWake.Notify();
    return LinkResult::Done;
}

LinkResult SnmpLink::ReadRequest(SnmpLinkRecord& buffer, std::uint8_t id, std::uint8_t instance)
{
    std::lock_guard<std::mutex> guard(views);
    // The agent frees the slot of a session it closes: the views it left
    // behind still carry its notice.
    if (session < 0 || heldId != id || heldInstance != instance)
        return SessionLocked(id, instance) < 0 ? LinkResult::NoSession : LinkResult::NotMapped;
    if (SnmpRing::Read(out.Data(), buffer) != SnmpRing::RingResult::Ok)
        return LinkResult::NoRequest;
    // The buffer may have been filled even when the answer is NoRequest, so use it only after
    // Done.
    return buffer.pen == SNMP_RECORDER_PEN ? LinkResult::Done : LinkResult::NoRequest;
}

// Needs no session, only a main area attached by an earlier call; it does not attach by itself.
LinkResult SnmpLink::SendTrap(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t instance)
{
    if (record.pen != SNMP_RECORDER_PEN)
        return LinkResult::TrapPenWrong;
    if (!Matches(record, id, instance))
        return LinkResult::RecordMismatch;
    std::lock_guard<std::mutex> guard(views);
    if (!main.IsOpen() || Shared::Load(SnmpArea::Header(main)->serviceUp) == 0)
        return LinkResult::NoAgent;
    if (SnmpRing::IsFull(main.Data()))
        return LinkResult::RingFull;
    if (record.recType != SNMP_REC_TRAP)
        return LinkResult::RecordMismatch;
    return SnmpArea::WriteMainRing(main, record) == SnmpRing::RingResult::Ok ? LinkResult::Done : LinkResult::RingFull;
}

bool SnmpLink::IsAttached() const
{
    std::lock_guard<std::mutex> guard(views);
    return main.IsOpen();
}

bool SnmpLink::HasSessionViews() const
{
    std::lock_guard<std::mutex> guard(views);
    return session >= 0;
}

bool SnmpLink::IsResponseRingFull() const
{
    std::lock_guard<std::mutex> guard(views);
    // Without a session the ring counts as full, and the request ring below as empty, so a caller
    // sees nothing to write to or read from.
    return session < 0 || SnmpRing::IsFull(in.Data());
}

bool SnmpLink::IsRequestRingEmpty() const
{
    std::lock_guard<std::mutex> guard(views);
    return session < 0 || SnmpRing::IsEmpty(out.Data());
}

// The pointer leads into the mapped area and the lock is released on return, so it is valid only
// until the session's views are dropped.
SnmpLinkRecord* SnmpLink::NextResponseSlot()
{
    std::lock_guard<std::mutex> guard(views);
    return session < 0 ? nullptr : SnmpRing::Slot(in.Data(), SnmpRing::LoadWriteIndex(in.Data()));
}

SnmpLinkRecord* SnmpLink::NextRequestSlot()
{
    std::lock_guard<std::mutex> guard(views);
    return session < 0 ? nullptr : SnmpRing::Slot(out.Data(), SnmpRing::LoadReadIndex(out.Data()));
}

// Returns on a request, a notification, the timeout or a true ready(), without saying which, so
// the caller has to look again. ready() is called with no lock held and may therefore use the link
// itself.
void SnmpLink::WaitForRequest(std::chrono::microseconds timeout, const std::function<bool()>& ready,
                              std::chrono::microseconds spin)
{
    std::unique_lock<std::mutex> guard(views);
    if (session >= 0 && outWake.IsOpen()) {
        // Taken before the ring and ready() are checked, so that a wake-up arriving between those
        // checks and the wait is not missed.
        const std::uint32_t ticket = outWake.Ticket();
        if (!SnmpRing::IsEmpty(out.Data()))
            return;
        guard.unlock();
        if (ready())
            return;
        // The views change only on this thread, so the wake-up stays open.
        outWake.Wait(ticket, timeout, spin);
        return;
    }
    guard.unlock();
    std::unique_lock<std::mutex> idle(idleLock);
    // Without a session's wake-up the counter does the ticket's work: a Notify during ready()
    // raises it, say from 4 to 5, and the wait below ends at once.
    const std::uint64_t seen = notifications;
    idle.unlock();
    if (ready())
        return;
    idle.lock();
    idleSignal.wait_for(idle, timeout, [&] { return notifications != seen; });
}

// Signals both channels, as it does not know which one the waiter uses. It does not take views, so
// it need not wait for a link operation in progress.
void SnmpLink::Notify()
{
    {
        std::lock_guard<std::mutex> guard(idleLock);
        ++notifications;
    }
    idleSignal.notify_all();
    std::lock_guard<std::mutex> guard(wakeLock);
    if (outWake.IsOpen())
        outWake.Notify();
}
