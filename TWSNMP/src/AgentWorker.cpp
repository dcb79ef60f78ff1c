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

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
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

void CAgent::WorkerLoop(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        if (TWSNMP_COMBufferHeaderLine* h = Header())
            Shared::Store(h->serviceUp, std::uint8_t(1));
        {
            std::unique_lock lock(sleepLock_);
            if (sleepCv_.wait_for(lock, stop, std::chrono::milliseconds(kPassMs), [] { return false; }))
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
    if (clock_.load()->LocalNow(tm))
        std::strftime(text, sizeof text, "%H%M%S", &tm);
    for (int i = 0; i < 6; ++i)
        Shared::Store(h->heartbeatDigits[i], static_cast<std::uint8_t>(text[i] - '0'));
    Shared::Store(h->heartbeatSeconds, static_cast<std::int64_t>(std::trunc(SnmpTime::GetTime())));
}

void CAgent::WriteAliveFile()
{
    std::tm tm{};
    char text[8] = "000000";
    if (clock_.load()->LocalNow(tm))
        std::strftime(text, sizeof text, "%H%M%S", &tm);
    SnmpLog::LogMessage(std::string("Time string: ") + text, SNMP_LOG_INFO);
    if (diag_.IsOpen())
        diag_.WriteAtStart("TWSNMPALIVE.txt",
                           std::string("Windows SNMP Service related TWSNMP.dll alive: ") + text + "\r\n");
}

void CAgent::WorkerPass()
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    if (!h)
        return;
    Shared::Store(h->serviceUp, std::uint8_t(1));
    WriteHeartbeat();
    if (++passCounter_ > kAlivePasses) {
        WriteAliveFile();
        passCounter_ = 0;
    }
    if (DrainMainRing()) {
        std::lock_guard lock(trapLock_);
        if (trapEvent_.fd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = write(trapEvent_.fd, &one, sizeof one);
        }
    }
    SuperviseSessions();
}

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

bool CAgent::DrainMainRing()
{
    if (!main_.IsOpen())
        return false;
    void* ring = main_.Data();
    bool trapSeen = false;
    SnmpLinkRecord rec;
    for (;;) {
        const SnmpRing::RingResult r = SnmpRing::Read(ring, rec);
        if (r == SnmpRing::RingResult::Empty)
            break;
        if (r == SnmpRing::RingResult::Corrupt) {
            SnmpLog::LogMessage("Main ring index out of range: ring emptied", SNMP_LOG_WARN);
            std::lock_guard lock(trapLock_);
            SnmpRing::Repair(ring);
            // nothing before the repair is trusted as a trap either
            Shared::Store(Header()->trapReadIndex, SnmpRing::LoadReadIndex(ring));
            break;
        }
        const std::uint8_t id = rec.oidSuffix[0];
        const std::uint8_t inst = rec.oidSuffix[1];
        if (id == 0 || inst == 0) {
            ResetSilence(rec.pen, id, inst);
            continue;
        }
        if (rec.recType == SNMP_REC_CONNECT) {
            ResetSilence(rec.pen, id, inst);
            HandleConnectionRequest(rec);
        } else if (rec.recType == SNMP_REC_TRAP) {
            ResetSilence(rec.pen, id, inst);
            SnmpLog::LogMessage(
                Format("Detect trap in buffer Count %u, Time: %lf \n", workerTrapCounter_, SnmpTime::GetTime()),
                SNMP_LOG_INFO);
            ++workerTrapCounter_;
            trapSeen = true;
        } else {
            break; // consumed; the next pass goes on behind it
        }
    }
    return trapSeen;
}

std::uint8_t CAgent::FindFreeSession() const
{
    TWSNMP_COMBufferHeaderLine* h = Header();
    if (!h)
        return 255;
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        if (Shared::Load(h->sessionPen[s]) == 0 && Shared::Load(h->sessionApId[s]) == 0 &&
            Shared::Load(h->sessionApInst[s]) == 0 && Shared::Load(h->sessionState[s]) == SESSION_FREE)
            return static_cast<std::uint8_t>(s);
    }
    return 255;
}

void CAgent::HandleConnectionRequest(const SnmpLinkRecord& record)
{
    const std::uint8_t id = record.oidSuffix[0];
    const std::uint8_t inst = record.oidSuffix[1];
    if (id == 0 || inst == 0)
        return;
    if (SnmpSession::GetCurrentSnmpSessionId(record.pen, static_cast<char>(id), static_cast<char>(inst)) >= 0)
        return;
    const std::uint8_t s = FindFreeSession();
    if (s == 255)
        return;

    std::lock_guard lock(sessionLock_[s]);
    ReleaseViewsLocked(s); // views left from an earlier session of this slot
    os::SharedMemoryOptions opt;
    opt.mode = settings_.shmMode;
    opt.group = settings_.shmGroup;
    opt.requireOwner = true;
    std::string why;
    if (in_[s].Open(SnmpArea::InAreaName(s), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen, opt) != 0 ||
        !EnforceAreaAccess(in_[s], opt, why) ||
        out_[s].Open(SnmpArea::OutAreaName(s), SNMP_AREA_SIZE, os::ShmMode::CreateOrOpen, opt) != 0 ||
        !EnforceAreaAccess(out_[s], opt, why)) {
        for (os::SharedMemory* area : {&in_[s], &out_[s]}) {
            if (area->Created())
                os::SharedMemory::Unlink(area->Name());
            area->Close();
        }
        return;
    }
    // Without its wake-ups a session still works, by polling.
    inWake_[s].Create(SnmpWake::NameFor(in_[s].Name()), opt);
    outWake_[s].Create(SnmpWake::NameFor(out_[s].Name()), opt);
    if (in_[s].Created())
        std::memset(in_[s].Data(), 0, SNMP_AREA_SIZE);
    if (out_[s].Created())
        std::memset(out_[s].Data(), 0, SNMP_AREA_SIZE);
    SnmpRing::Reset(in_[s].Data());
    SnmpRing::Reset(out_[s].Data());
    SnmpSharedMemory::SetSharedMemoryInputPointer(s, in_[s].Data());
    SnmpSharedMemory::SetSharedMemoryOutputPointer(s, out_[s].Data());
    viewOwner_[s] = Triple(record.pen, id, inst);
    holdsViews_[s] = true;

    TWSNMP_COMBufferHeaderLine* h = Header();
    Shared::Store(h->sessionPen[s], record.pen);
    Shared::Store(h->sessionApId[s], id);
    Shared::Store(h->sessionApInst[s], inst);
    Shared::Store(h->sessionSilence[s], std::uint16_t(0));
    Shared::Store(h->sessionState[s], std::uint8_t(SESSION_CREATED));

    SnmpLog::LogMessage(Format("Process Connection Request Time: %lf \n", SnmpTime::GetTime()), SNMP_LOG_INFO);
    SnmpLog::LogMessage(Format("In Proc Connect / Pen %d, AppId:%d, ApplInst:%d, SesId:%d, Value: %d \n",
                               int(record.pen), int(id), int(inst), int(s), int(SESSION_CREATED)),
                        SNMP_LOG_INFO);
}

void CAgent::ReleaseViewsLocked(unsigned s)
{
    if (!holdsViews_[s])
        return;
    SnmpSharedMemory::SetSharedMemoryInputPointer(s, nullptr);
    SnmpSharedMemory::SetSharedMemoryOutputPointer(s, nullptr);
    // The names go too: a recorder still holding an old view keeps its
    // mapping, and the next session of this slot gets fresh areas.
    if (in_[s].IsOpen())
        os::SharedMemory::Unlink(in_[s].Name());
    if (out_[s].IsOpen())
        os::SharedMemory::Unlink(out_[s].Name());
    for (SnmpWake* wake : {&inWake_[s], &outWake_[s]}) {
        if (wake->IsOpen())
            os::SharedMemory::Unlink(wake->Name());
        wake->Close();
    }
    in_[s].Close();
    out_[s].Close();
    viewOwner_[s] = 0;
    holdsViews_[s] = false;
}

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
        if (holdsViews_[s] && (!known || now != viewOwner_[s])) {
            std::lock_guard lock(sessionLock_[s]);
            if (state > SESSION_CONNECTED)
                SnmpLog::LogMessage(Format("Session %u had state %u: closed", s, unsigned(state)), SNMP_LOG_WARN);
            if (state > SESSION_CONNECTED && now == viewOwner_[s])
                CloseSessionLocked(s); // its recorder is told
            else
                ReleaseViewsLocked(s);
        }
        if (!holdsViews_[s]) {
            if (state != SESSION_FREE || now != 0 || Shared::Load(h->sessionSilence[s]) != 0)
                SnmpSession::FreeSessionId(static_cast<char>(s));
            continue;
        }
        // Half-open sessions (created, never acknowledged) time out like
        // silent ones, so a recorder that died while connecting frees its slot.
        const std::uint16_t silence = static_cast<std::uint16_t>(Shared::Load(h->sessionSilence[s]) + 1);
        Shared::Store(h->sessionSilence[s], silence);
        if (silence > kSilenceLimit) {
            std::lock_guard lock(sessionLock_[s]);
            CloseSessionLocked(s);
        }
    }
}

std::uint16_t CAgent::NextSequenceNumber(unsigned session)
{
    if (session >= SNMP_MAX_SESSIONS)
        return 0;
    return seq_[session]++;
}

bool CAgent::ReadReplyRecord(unsigned session, SnmpLinkRecord& out)
{
    if (session >= SNMP_MAX_SESSIONS || !in_[session].IsOpen())
        return false;
    void* ring = in_[session].Data();
    const SnmpRing::RingResult r = SnmpRing::Read(ring, out);
    if (r == SnmpRing::RingResult::Corrupt) {
        SnmpLog::LogMessage("Reply ring index out of range: ring emptied", SNMP_LOG_WARN);
        SnmpRing::Repair(ring);
    }
    return r == SnmpRing::RingResult::Ok;
}

bool CAgent::WriteRequestRecord(unsigned session, const SnmpLinkRecord& record)
{
    if (session >= SNMP_MAX_SESSIONS || !out_[session].IsOpen())
        return false;
    if (SnmpRing::Write(out_[session].Data(), record) != SnmpRing::RingResult::Ok)
        return false;
    outWake_[session].Notify();
    return true;
}
