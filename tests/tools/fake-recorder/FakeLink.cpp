/*
 * Plays a recorder on the shared areas the agent owns. Connect queues a record in the main ring,
 * the agent creates a session slot, and ConnectAck maps that session's two rings and claims the
 * slot. Requests are then read from the out area and responses written to the in area, while traps
 * go through the main ring. The main area stays mapped for the object's life; the session's views
 * come and go with Forget.
 */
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
    // The base pointer is shared by the whole process and must not outlive the mapping, which the
    // members release after this body.
    SnmpSharedMemory::SetSharedMemoryBasePointer(nullptr);
}

bool FakeLink::Attach()
{
    if (mainArea.IsOpen())
        return true;
    if (SnmpArea::OpenMain(mainArea, why) != 0)
        return false;
    why.clear();
    SnmpSharedMemory::SetSharedMemoryBasePointer(SnmpArea::Header(mainArea));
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
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(mainArea);
    // The area can outlast its agent, so being attached does not prove that one is running.
    if (Shared::Load(h->serviceUp) == 0) {
        why = "no agent serves " + mainArea.Name();
        return kNoAgent;
    }
    why.clear();
    // A keep-alive for a lost session stops here. Its record would otherwise make the agent open a
    // new session while the caller still trusts the old one.
    if (connected && Session(id, inst) < 0)
        return kNoSession;
    return SnmpArea::WriteMainRing(mainArea, SnmpRecord::MakeConnect(id, inst)) == SnmpRing::RingResult::Ok ? kOk
                                                                                                            : kRingFull;
}

int FakeLink::ConnectAck(std::uint8_t id, std::uint8_t inst)
{
    const int s = Session(id, inst);
    if (s < 0)
        return kNoSession;
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(mainArea);
    // Tested before Forget, so a refused acknowledge leaves the present views alone.
    if (Shared::Load(h->sessionState[s]) != SESSION_CREATED)
        return kNotCreated;
    Forget();
    // Only the agent creates areas: a missing one means it is gone.
    if (SnmpArea::OpenExisting(inArea, SnmpArea::InAreaPath(unsigned(s), SnmpArea::FolderOf(mainArea))) != 0)
        return kInOpenFailed;
    if (SnmpArea::OpenExisting(outArea, SnmpArea::OutAreaPath(unsigned(s), SnmpArea::FolderOf(mainArea))) != 0) {
        inArea.Close();
        return kOutOpenFailed;
    }
    // The wake-ups are optional: without them requests are found by polling.
    inWake.OpenExisting(SnmpWake::NameFor(inArea.Name()));
    outWake.OpenExisting(SnmpWake::NameFor(outArea.Name()));
    // As the recorder's link: only a slot still waiting for us becomes ours
    // (the agent may have timed it out, or another recorder took it first).
    std::uint8_t expected = SESSION_CREATED;
    if (!std::atomic_ref<std::uint8_t>(h->sessionState[s])
             .compare_exchange_strong(expected, SESSION_CONNECTED, std::memory_order_acq_rel)) {
        // The session number is still -1 here, so this closes the areas just opened and touches no
        // shared pointers.
        Forget();
        return kNotCreated;
    }
    SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned(s), inArea.Data());
    SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned(s), outArea.Data());
    session = s;
    Shared::Store(h->sessionPen[s], SNMP_RECORDER_PEN);
    Shared::Store(h->sessionApId[s], id);
    Shared::Store(h->sessionApInst[s], inst);
    return kOk;
}

int FakeLink::ReadRequest(SnmpLinkRecord& out, std::uint8_t id, std::uint8_t inst)
{
    // With the views still open the ring is read even if the session is no longer found, so a
    // closing notice can still arrive.
    if (Session(id, inst) < 0 && !outArea.IsOpen())
        return kNoSession;
    if (!outArea.IsOpen())
        return kNotMapped;
    if (SnmpRing::Read(outArea.Data(), out) != SnmpRing::RingResult::Ok)
        return kEmpty;
    // A record of another enterprise has been taken from the ring by now; it is dropped and
    // reported as nothing read.
    return out.pen == SNMP_RECORDER_PEN ? kOk : kEmpty;
}

void FakeLink::WaitForRequest(std::chrono::microseconds timeout)
{
    // The ticket is taken before the ring is checked. A request that arrives between the check and
    // the wait then ends the wait at once instead of being slept through.
    const std::uint32_t ticket = outWake.Ticket();
    if (outArea.IsOpen() && !SnmpRing::IsEmpty(outArea.Data()))
        return;
    outWake.Wait(ticket, timeout);
}

int FakeLink::SendResponse(const SnmpLinkRecord& record, std::uint8_t id, std::uint8_t inst)
{
    if (Session(id, inst) < 0)
        return kNoSession;
    if (!inArea.IsOpen())
        return kNotMapped;
    if (SnmpRing::Write(inArea.Data(), record) != SnmpRing::RingResult::Ok)
        return kRingFull;
    // Notified after the write, so the woken agent finds the record.
    inWake.Notify();
    return kOk;
}

int FakeLink::SendTrap(const SnmpLinkRecord& record)
{
    if (!mainArea.IsOpen() || Shared::Load(SnmpArea::Header(mainArea)->serviceUp) == 0)
        return kNoAgent;
    return SnmpArea::WriteMainRing(mainArea, record) == SnmpRing::RingResult::Ok ? kOk : kRingFull;
}

int FakeLink::Disconnect(std::uint8_t id, std::uint8_t inst)
{
    const int s = Session(id, inst);
    if (s < 0)
        return kNoSession;
    TWSNMP_COMBufferHeaderLine* h = SnmpArea::Header(mainArea);
    if (Shared::Load(h->sessionState[s]) != SESSION_CONNECTED)
        return kNotConnected;
    // The views go first: once the slot is free it may be given to another recorder.
    Forget();
    Shared::Store(h->sessionState[s], std::uint8_t(SESSION_FREE));
    SnmpSession::FreeSessionId(static_cast<char>(s));
    return kOk;
}

void FakeLink::Forget()
{
    // The shared pointers are cleared before the areas close, so none is left pointing at unmapped
    // memory. Without a session this step is skipped, which makes repeated calls harmless.
    if (session >= 0) {
        SnmpSharedMemory::SetSharedMemoryInputPointer(unsigned(session), nullptr);
        SnmpSharedMemory::SetSharedMemoryOutputPointer(unsigned(session), nullptr);
    }
    session = -1;
    inWake.Close();
    outWake.Close();
    inArea.Close();
    outArea.Close();
}

// Instances count from 1. On false, inst keeps the caller's value.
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

// Without an agent no instance counts as free.
bool FakeLink::IsInstanceFree(std::uint8_t id, std::uint8_t inst) { return Attach() && Session(id, inst) < 0; }
