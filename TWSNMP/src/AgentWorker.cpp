// The agent's worker thread: heartbeat, main-ring drain, sessions.
#include "Agent.h"

#include "AreaAccess.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpLog.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpSharedMemory.h"
#include "twsnmp/SnmpTime.h"

#include "os/DebugOutput.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// Packs a session's owner into one number that compares in one step: pen 5, id 2, inst 3 give
// 0x00050203. SuperviseSessions takes 0 as no owner.
std::uint32_t Triple(std::uint16_t pen, std::uint8_t id, std::uint8_t inst)
{
    return (std::uint32_t(pen) << 16) | (std::uint32_t(id) << 8) | inst;
}

std::string Format(const char* fmt, auto... args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
} // namespace

// Sleeps before it works, so the first pass comes kPassMs after the start; serviceUp is raised
// ahead of that sleep.
void CAgent::WorkerLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        if (TWSNMP_COMBufferHeaderLine* h = Header())
            Shared::Store(h->serviceUp, std::uint8_t(1));
        {
            std::unique_lock lock(sleepLock);
            if (sleepCv.wait_for(lock, stop, std::chrono::milliseconds(kPassMs), [] { return false; }))
                break;
        }
        if (stop.stop_requested())
            break;
        try {
            WorkerPass();
        } catch (const std::exception& e) {
            // A failed pass must not leave recorders facing an agent that
            // looks up but never drains: log it and go on with the next pass.
            SnmpLog::LogMessage(std::string("Worker pass failed: ") + e.what(), SNMP_LOG_ALARM);
        }
    }
}

void CAgent::WriteHeartbeat()
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    std::tm tm{};
    char text[8] = "000000";
    if (clock.load()->LocalNow(tm))
        std::strftime(text, sizeof text, "%H%M%S", &tm);
    // Digits are stored as numbers, not characters: 09:30:15 becomes 0, 9, 3, 0, 1, 5.
    for (int i = 0; i < 6; ++i)
        Shared::Store(h->heartbeatDigits[i], static_cast<std::uint8_t>(text[i] - '0'));
    Shared::Store(h->heartbeatSeconds, static_cast<std::int64_t>(std::trunc(SnmpTime::GetTime())));
}

void CAgent::WriteAliveFile()
{
    std::tm tm{};
    char text[8] = "000000";
    if (clock.load()->LocalNow(tm))
        std::strftime(text, sizeof text, "%H%M%S", &tm);
    SnmpLog::LogMessage(std::string("Time string: ") + text, SNMP_LOG_INFO);
    // The time is six digits on each write, so the new text covers the old one fully and no
    // truncation is needed.
    if (diag.IsOpen())
        diag.WriteAtStart("TWSNMPALIVE.txt",
                          std::string("Windows SNMP Service related TWSNMP.dll alive: ") + text + "\r\n");
}

// The ring is drained before the sessions are supervised, so records waiting there reset the
// silence of their sessions before it is counted up.
void CAgent::WorkerPass()
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    if (!h)
        return;
    Shared::Store(h->serviceUp, std::uint8_t(1));
    WriteHeartbeat();
    // The counter must pass the limit: with a limit of 3 the file is written on every fourth pass.
    if (++passCounter > kAlivePasses) {
        WriteAliveFile();
        passCounter = 0;
    }
    // One signal covers all traps of this drain.
    if (DrainMainRing()) {
        std::lock_guard lock(trapLock);
        if (trapEvent.fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(trapEvent.fd, &one, sizeof one);
        }
    }
    SuperviseSessions();
}

// Sets back the count by which SuperviseSessions closes a silent session. A record from an owner
// with no slot changes nothing.
void CAgent::ResetSilence(std::uint16_t pen, std::uint8_t id, std::uint8_t inst)
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        // A session never acknowledged times out whatever its recorder
        // sends: one that lost its acknowledgement must not stay half open.
        if (Shared::Load(h->sessionState[s]) == SESSION_CREATED && Shared::Load(h->sessionPen[s]) == pen &&
            Shared::Load(h->sessionApId[s]) == id && Shared::Load(h->sessionApInst[s]) == inst)
            return;
        if (Shared::Load(h->sessionState[s]) != SESSION_FREE && Shared::Load(h->sessionPen[s]) == pen &&
            Shared::Load(h->sessionApId[s]) == id && Shared::Load(h->sessionApInst[s]) == inst) {
            Shared::Store(h->sessionSilence[s], std::uint16_t(0));
            return;
        }
    }
}

// Takes records off the main ring until it is empty, damaged, or gives a type that is neither
// connect nor trap. Only the fact that a trap came is returned, for WorkerPass to signal.
bool CAgent::DrainMainRing()
{
    if (!mainArea.IsOpen())
        return false;
    void* ring = mainArea.Data();
    bool trapSeen = false;
    SnmpLinkRecord rec;
    for (;;) {
        const SnmpRing::RingResult r = SnmpRing::Read(ring, rec);
        if (r == SnmpRing::RingResult::Empty)
            break;
        if (r == SnmpRing::RingResult::Corrupt) {
            SnmpLog::LogMessage("Main ring index out of range: ring emptied", SNMP_LOG_WARN);
            // Under one hold of trapLock, no other holder can see the ring repaired but
            // trapReadIndex still at its old place.
            std::lock_guard lock(trapLock);
            SnmpRing::Repair(ring);
            // nothing before the repair is trusted as a trap either
            Shared::Store(Header()->trapReadIndex, SnmpRing::LoadReadIndex(ring));
            break;
        }
        const std::uint8_t id = rec.oidSuffix[0];
        const std::uint8_t inst = rec.oidSuffix[1];
        // HandleConnectionRequest gives no session to a zero id or instance, so such a record goes
        // no further, whatever its type.
        if (id == 0 || inst == 0) {
            ResetSilence(rec.pen, id, inst);
            continue;
        }
        if (rec.recType == SNMP_REC_CONNECT) {
            // A repeated connect for an acknowledged session counts as a sign of life;
            // HandleConnectionRequest then finds the session and returns.
            ResetSilence(rec.pen, id, inst);
            HandleConnectionRequest(rec);
        } else if (rec.recType == SNMP_REC_TRAP) {
            ResetSilence(rec.pen, id, inst);
            SnmpLog::LogMessage(
                Format("Detect trap in buffer Count %u, Time: %lf \n", workerTrapCounter, SnmpTime::GetTime()),
                SNMP_LOG_INFO);
            ++workerTrapCounter;
            trapSeen = true;
        } else {
            break; // consumed; the next pass goes on behind it
        }
    }
    return trapSeen;
}

std::uint8_t CAgent::FindFreeSession() const { return FreeSessionFrom(0); }

// Returns 255 when no slot is free. The owner fields must be zero as well as the state free, so a
// slot with leftovers is not given out before it is cleared.
std::uint8_t CAgent::FreeSessionFrom(unsigned from) const
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    if (!h)
        return 255;
    for (unsigned s = from; s < SNMP_MAX_SESSIONS; ++s) {
        if (Shared::Load(h->sessionPen[s]) == 0 && Shared::Load(h->sessionApId[s]) == 0 &&
            Shared::Load(h->sessionApInst[s]) == 0 && Shared::Load(h->sessionState[s]) == SESSION_FREE)
            return static_cast<std::uint8_t>(s);
    }
    return 255;
}

// The caller holds sessionLock[s]. Returns 0 or an error number; EPERM alone fills refused and
// tells the caller that another slot may still do. On failure neither area stays open.
int CAgent::CreateSessionAreasLocked(unsigned s, std::string& refused)
{
    ReleaseViewsLocked(s); // views left from an earlier session of this slot
    os::SharedMemoryOptions opt;
    opt.mode = settings.shmMode;
    opt.group = settings.shmGroup;
    opt.requireOwner = true;
    int err = 0;
    std::string why;
    for (auto [area, path] : {std::pair{&inAreas[s], SnmpArea::InAreaPath(s, settings.shmFolder)},
                              std::pair{&outAreas[s], SnmpArea::OutAreaPath(s, settings.shmFolder)}}) {
        err = area->Open(path, SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen, opt);
        // An area whose owner, group or mode is not as set counts as EPERM, so
        // HandleConnectionRequest tries the next slot.
        if (err == 0 && !EnforceAreaAccess(*area, opt, why))
            err = EPERM;
        if (err != 0) {
            if (err == EPERM)
                refused = path;
            break;
        }
    }
    if (err != 0) {
        // Both areas are undone, also when only the second failed. A name is removed only if the
        // area was newly made; one found in place stays.
        for (os::SharedMemory* area : {&inAreas[s], &outAreas[s]}) {
            if (area->Created())
                os::SharedMemory::Unlink(area->Name());
            area->Close();
        }
        return err;
    }
    // Without its wake-ups a session still works, by polling.
    inWake[s] = std::make_shared<SnmpWake>();
    inWake[s]->Create(SnmpWake::NameFor(inAreas[s].Name()), opt);
    outWake[s].Create(SnmpWake::NameFor(outAreas[s].Name()), opt);
    // Only a new area is zeroed; one found under its name keeps its old bytes and just goes
    // through SnmpRing::Reset.
    if (inAreas[s].Created())
        std::memset(inAreas[s].Data(), 0, SNMP_AREA_SIZE);
    if (outAreas[s].Created())
        std::memset(outAreas[s].Data(), 0, SNMP_AREA_SIZE);
    SnmpRing::Reset(inAreas[s].Data());
    SnmpRing::Reset(outAreas[s].Data());
    return 0;
}

// An owner that already has a session gets no second one. With no free slot, or on an error other
// than EPERM, the request is dropped without an answer.
void CAgent::HandleConnectionRequest(const SnmpLinkRecord& record)
{
    const std::uint8_t id = record.oidSuffix[0];
    const std::uint8_t inst = record.oidSuffix[1];
    if (id == 0 || inst == 0)
        return;
    if (SnmpSession::GetCurrentSnmpSessionId(record.pen, static_cast<char>(id), static_cast<char>(inst)) >= 0)
        return;
    // An area name held by another user (put there by someone who may
    // write into the folder) cannot serve: that slot is passed over, said
    // once, and the next free one is taken.
    for (std::uint8_t s = FindFreeSession(); s != 255; s = FreeSessionFrom(s + 1u)) {
        std::lock_guard lock(sessionLock[s]);
        std::string refused;
        const int err = CreateSessionAreasLocked(s, refused);
        if (err == EPERM) {
            // The flag holds the message back on later tries. It is cleared once the slot's areas
            // open, so a later refusal is logged again.
            if (!slotRefused[s]) {
                slotRefused[s] = true;
                const std::string text = Format("Session slot %u refused: %s belongs to another user or is no area",
                                                unsigned(s), refused.c_str());
                os::DebugPrintf("TWSNMP: %s\n", text.c_str());
                SnmpLog::LogMessage(text, SNMP_LOG_WARN);
            }
            continue;
        }
        if (err != 0)
            return;
        slotRefused[s] = false;
        OpenSessionLocked(s, record);
        return;
    }
}

void CAgent::OpenSessionLocked(unsigned s, const SnmpLinkRecord& record)
{
    const std::uint8_t id = record.oidSuffix[0];
    const std::uint8_t inst = record.oidSuffix[1];
    SnmpSharedMemory::SetSharedMemoryInputPointer(s, inAreas[s].Data());
    SnmpSharedMemory::SetSharedMemoryOutputPointer(s, outAreas[s].Data());
    // SuperviseSessions holds the header's owner fields against this copy to notice when they were
    // changed.
    viewOwner[s] = Triple(record.pen, id, inst);
    holdsViews[s] = true;

    TWSNMP_COMBufferHeaderLine* h = Header();
    Shared::Store(h->sessionPen[s], record.pen);
    Shared::Store(h->sessionApId[s], id);
    Shared::Store(h->sessionApInst[s], inst);
    Shared::Store(h->sessionSilence[s], std::uint16_t(0));
    // The state goes last, so the slot is not marked created while its owner fields are still
    // being filled.
    Shared::Store(h->sessionState[s], std::uint8_t(SESSION_CREATED));

    SnmpLog::LogMessage(Format("Process Connection Request Time: %lf \n", SnmpTime::GetTime()), SNMP_LOG_INFO);
    SnmpLog::LogMessage(Format("In Proc Connect / Pen %d, AppId:%d, ApplInst:%d, SesId:%d, Value: %d \n",
                               int(record.pen), int(id), int(inst), int(s), int(SESSION_CREATED)),
                        SNMP_LOG_INFO);
}

// The caller holds sessionLock[s]. The slot's header fields are left as they are, for the caller
// to free; without views nothing happens.
void CAgent::ReleaseViewsLocked(unsigned s)
{
    if (!holdsViews[s])
        return;
    SnmpSharedMemory::SetSharedMemoryInputPointer(s, nullptr);
    SnmpSharedMemory::SetSharedMemoryOutputPointer(s, nullptr);
    // The names go too: a recorder still holding an old view keeps its
    // mapping, and the next session of this slot gets fresh areas.
    if (inAreas[s].IsOpen())
        os::SharedMemory::Unlink(inAreas[s].Name());
    if (outAreas[s].IsOpen())
        os::SharedMemory::Unlink(outAreas[s].Name());
    if (inWake[s]) {
        if (inWake[s]->IsOpen())
            os::SharedMemory::Unlink(inWake[s]->Name());
        // A request waiting on it looks again, finds the session gone and
        // lets go of the wake-up.
        inWake[s]->Notify();
        inWake[s].reset();
    }
    if (outWake[s].IsOpen())
        os::SharedMemory::Unlink(outWake[s].Name());
    outWake[s].Close();
    for (PendingReply* waiting : pending[s])
        waiting->wake.notify_one();
    inAreas[s].Close();
    outAreas[s].Close();
    viewOwner[s] = 0;
    holdsViews[s] = false;
    // Goes up on each real release, so a number noted earlier shows whether the views were dropped
    // since.
    ++viewsGeneration[s];
}

// The caller holds sessionLock[s]. The notice takes its owner from the header and needs the out
// area, so it is written before the views are released and the header slot is freed.
void CAgent::CloseSessionLocked(unsigned s)
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    SnmpLinkRecord notice{};
    notice.seq = NextSequenceNumber(s);
    notice.pen = Shared::Load(h->sessionPen[s]);
    notice.oidSuffix[0] = Shared::Load(h->sessionApId[s]);
    notice.oidSuffix[1] = Shared::Load(h->sessionApInst[s]);
    notice.recType = SNMP_REC_SESSION_CLOSED;
    notice.status = 1;
    notice.access = SNMP_ACCESS_READWRITE;
    notice.value[0] = SNMP_CLOSED_NOTICE_VALUE;
    notice.reqTag[0] = 1;
    notice.reqTag[1] = 2;
    WriteRequestRecord(s, notice); // a full ring loses the notice; the close goes on
    ReleaseViewsLocked(s);
    Shared::Store(h->sessionState[s], std::uint8_t(SESSION_FREE));
    SnmpSession::FreeSessionId(static_cast<char>(s));
    SnmpLog::LogMessage(Format("Session %u closed after %u silent passes", s, kSilenceLimit), SNMP_LOG_INFO);
}

// Per slot, views that no longer fit the header are dropped first, then a slot without views is
// freed, and silence is counted only for what remains.
void CAgent::SuperviseSessions()
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        const std::uint8_t state = Shared::Load(h->sessionState[s]);
        const std::uint32_t now =
            Triple(Shared::Load(h->sessionPen[s]), Shared::Load(h->sessionApId[s]), Shared::Load(h->sessionApInst[s]));
        // The agent makes every session (with its views) and only it; a slot
        // it holds no views for, one whose owner changed, and a state no
        // session has are damage or a session given up, and the slot is
        // freed so that its recorder can connect again.
        const bool known = state == SESSION_CREATED || state == SESSION_CONNECTED;
        // If the views belong to 0x00050203 and the header's pen now reads 6, now is 0x00060203
        // and the views are released.
        if (holdsViews[s] && (!known || now != viewOwner[s])) {
            std::lock_guard lock(sessionLock[s]);
            if (state > SESSION_CONNECTED)
                SnmpLog::LogMessage(Format("Session %u had state %u: closed", s, unsigned(state)), SNMP_LOG_WARN);
            // The notice copies its owner from the header, so it is sent only while that is still
            // the owner the areas were made for.
            if (state > SESSION_CONNECTED && now == viewOwner[s])
                CloseSessionLocked(s); // its recorder is told
            else
                ReleaseViewsLocked(s);
        }
        // Also reached by a slot released just above: state and now still hold the values read at
        // the top. A slot already clear is left alone.
        if (!holdsViews[s]) {
            if (state != SESSION_FREE || now != 0 || Shared::Load(h->sessionSilence[s]) != 0)
                SnmpSession::FreeSessionId(static_cast<char>(s));
            continue;
        }
        // Half-open sessions (created, never acknowledged) time out like
        // silent ones, so a recorder that died while connecting frees its slot.
        const std::uint16_t silence = static_cast<std::uint16_t>(Shared::Load(h->sessionSilence[s]) + 1);
        Shared::Store(h->sessionSilence[s], silence);
        // The count must pass the limit: with a limit of 10 the session closes on the 11th pass
        // after its last reset.
        if (silence > kSilenceLimit) {
            std::lock_guard lock(sessionLock[s]);
            CloseSessionLocked(s);
        }
    }
}

// Returns the number before counting up. It wraps from 65535 to 0, so 0 does not by itself show a
// session out of range.
std::uint16_t CAgent::NextSequenceNumber(unsigned session)
{
    if (session >= SNMP_MAX_SESSIONS)
        return 0;
    return seq[session]++;
}

// False means out holds nothing to use: the slot is closed, or its ring is empty or damaged. A
// damaged ring is repaired so that later reads can go on.
bool CAgent::ReadReplyRecord(unsigned session, SnmpLinkRecord& out)
{
    if (session >= SNMP_MAX_SESSIONS || !inAreas[session].IsOpen())
        return false;
    void* ring = inAreas[session].Data();
    const SnmpRing::RingResult r = SnmpRing::Read(ring, out);
    if (r == SnmpRing::RingResult::Corrupt) {
        SnmpLog::LogMessage("Reply ring index out of range: ring emptied", SNMP_LOG_WARN);
        SnmpRing::Repair(ring);
    }
    return r == SnmpRing::RingResult::Ok;
}

bool CAgent::WriteRequestRecord(unsigned session, const SnmpLinkRecord& record)
{
    if (session >= SNMP_MAX_SESSIONS || !outAreas[session].IsOpen())
        return false;
    if (SnmpRing::Write(outAreas[session].Data(), record) != SnmpRing::RingResult::Ok)
        return false;
    // Comes after the write, so a recorder woken by it finds the record in the ring.
    outWake[session].Notify();
    return true;
}
