#include "FakeLink.h"

#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpArea.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpSession.h"
#include "twsnmp/SnmpSharedMemory.h"

#include <atomic>

FakeLink::~FakeLink()
{
    Forget();
    SnmpSharedMemory::SetSharedMemoryBasePointer(nullptr);
}

bool FakeLink::Attach()
{
    if (main_.IsOpen())
        return true;
    if (SnmpArea::OpenExisting(main_, SnmpArea::MainAreaName()) != 0)
        return false;
    SnmpSharedMemory::SetSharedMemoryBasePointer(SnmpArea::Header(main_));
    return true;
}

int FakeLink::Session(std::uint8_t id, std::uint8_t inst) const
{
    return SnmpSession::GetCurrentSnmpSessionId(SNMP_RECORDER_PEN, static_cast<char>(id), static_cast<char>(inst));
}

int FakeLink::Connect(std::uint8_t id, std::uint8_t inst, bool connected)
{
    if (!Attach())
        return kNoAgent;
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(main_);
    if (Shared::Load(h->serviceUp) == 0)
        return kNoAgent;
    if (connected && Session(id, inst) < 0)
        return kNoSession;
    return SnmpArea::WriteMainRing(main_, SnmpRecord::MakeConnect(id, inst)) == SnmpRing::RingResult::Ok ? kOk
                                                                                                         : kRingFull;
}

int FakeLink::ConnectAck(std::uint8_t id, std::uint8_t inst)
{
    const int s = Session(id, inst);
    if (s < 0)
        return kNoSession;
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(main_);
    if (Shared::Load(h->sessionState[s]) != SESSION_CREATED)
        return kNotCreated;
    Forget();
    // Only the agent creates areas: a missing one means it is gone.
    if (SnmpArea::OpenExisting(in_, SnmpArea::InAreaName(unsigned(s))) != 0)
        return kInOpenFailed;
    if (SnmpArea::OpenExisting(out_, SnmpArea::OutAreaName(unsigned(s))) != 0) {
        in_.Close();
        return kOutOpenFailed;
    }
    // The wake-ups are optional: without them requests are found by polling.
    inWake_.OpenExisting(SnmpWake::NameFor(in_.Name()));
    outWake_.OpenExisting(SnmpWake::NameFor(out_.Name()));
    // As the recorder's link: only a slot still waiting for us becomes ours
    // (the agent may have timed it out, or another recorder took it first).
    std::uint8_t expected = SESSION_CREATED;
    if (!std::atomic_ref<std::uint8_t>(h->sessionState[s])
             .compare_exchange_strong(expected, SESSION_CONNECTED, std::memory_order_acq_rel)) {
        Forget();
        return kNotCreated;
    }
    SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned(s), in_.Data());
    SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned(s), out_.Data());
    session_ = s;
    Shared::Store(h->sessionPen[s], SNMP_RECORDER_PEN);
    Shared::Store(h->sessionApId[s], id);
    Shared::Store(h->sessionApInst[s], inst);
    return kOk;
}

int FakeLink::ReadRequest(SnmpLinkRecord& out, std::uint8_t id, std::uint8_t inst)
{
    if (Session(id, inst) < 0 && !out_.IsOpen())
        return kNoSession;
    if (!out_.IsOpen())
        return kNotMapped;
    if (SnmpRing::Read(out_.Data(), out) != SnmpRing::RingResult::Ok)
        return kEmpty;
    return out.pen == SNMP_RECORDER_PEN ? kOk : kEmpty;
}

void FakeLink::WaitForRequest(std::chrono::microseconds timeout)
{
    const std::uint32_t ticket = outWake_.Ticket();
    if (out_.IsOpen() && !SnmpRing::IsEmpty(out_.Data()))
        return;
    outWake_.Wait(ticket, timeout);
}

int FakeLink::SendResponse(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t inst)
{
    if (Session(id, inst) < 0)
        return kNoSession;
    if (!in_.IsOpen())
        return kNotMapped;
    if (SnmpRing::Write(in_.Data(), record) != SnmpRing::RingResult::Ok)
        return kRingFull;
    inWake_.Notify();
    return kOk;
}

int FakeLink::SendTrap(const SnmpLinkRecord& record)
{
    if (!main_.IsOpen() || Shared::Load(SnmpArea::Header(main_)->serviceUp) == 0)
        return kNoAgent;
    return SnmpArea::WriteMainRing(main_, record) == SnmpRing::RingResult::Ok ? kOk : kRingFull;
}

int FakeLink::Disconnect(std::uint8_t id, std::uint8_t inst)
{
    const int s = Session(id, inst);
    if (s < 0)
        return kNoSession;
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(main_);
    if (Shared::Load(h->sessionState[s]) != SESSION_CONNECTED)
        return kNotConnected;
    Forget();
    Shared::Store(h->sessionState[s], std::uint8_t(SESSION_FREE));
    SnmpSession::FreeSessionId(static_cast<char>(s));
    return kOk;
}

void FakeLink::Forget()
{
    if (session_ >= 0) {
        SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned(session_), nullptr);
        SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned(session_), nullptr);
    }
    session_ = -1;
    inWake_.Close();
    outWake_.Close();
    in_.Close();
    out_.Close();
}

bool FakeLink::FindFreeInstance(std::uint8_t id, std::uint8_t& inst)
{
    if (!Attach())
        return false;
    for (std::uint8_t i = 1; i <= SNMP_MAX_APP_INSTANCE; ++i) {
        if (Session(id, i) < 0) {
            inst = i;
            return true;
        }
    }
    return false;
}

bool FakeLink::IsInstanceFree(std::uint8_t id, std::uint8_t inst) { return Attach() && Session(id, inst) < 0; }
