// GET, GETNEXT and SET forwarded to the recorder that the name addresses.
#include "Agent.h"

#include "ServedEnterpriseTable.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpLog.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {
constexpr const char* kTraceGetNext = "GetNextRequest.txt";
constexpr AsnInteger32 kNoAnswer = SNMP_ERRORSTATUS_RESOURCEUNAVAILABLE;
// A GETNEXT answer whose status is unknown: no error, binding unchanged.
constexpr AsnInteger32 kUnchanged = -1;
// A recorder answers within a few hundred microseconds (its window's
// thread must be woken first): watching that long spares the sleep and its
// wake-up on both sides.
constexpr std::chrono::microseconds kReplySpin{500};

struct ParsedName {
    std::uint16_t enterprise = 0;
    bool bare = false;
    std::uint8_t suffix[SNMP_SUFFIX_BYTES]{};
    std::size_t length = 0;
    // GETNEXT: the name goes on past what a record carries.
    bool beyond = false;
};

// Refuses what the record cannot carry exactly: names outside 1.3.6.1.4.1,
// enterprise numbers above 16 bits, sub-identifiers above 255 and more than
// 29 of them. A 0 sub-identifier would end the suffix early: GET and SET
// refuse it; GETNEXT cuts there, which still yields the right next name. A
// GETNEXT name beyond the record ends there too, marked `beyond`: its next
// name comes after every one that begins like it.
AsnInteger32 ParseName(const AsnObjectIdentifier& name, bool getNext, ParsedName& out)
{
    static const UINT prefix[6] = {1, 3, 6, 1, 4, 1};
    if (name.idLength < 7 || !name.ids)
        return SNMP_ERRORSTATUS_NOSUCHNAME;
    for (int i = 0; i < 6; ++i)
        if (name.ids[i] != prefix[i])
            return SNMP_ERRORSTATUS_NOSUCHNAME;
    if (name.ids[6] > 0xFFFF)
        return SNMP_ERRORSTATUS_NOSUCHNAME;
    out.enterprise = static_cast<std::uint16_t>(name.ids[6]);
    out.bare = name.idLength == 7;
    for (UINT k = 7; k < name.idLength; ++k) {
        const UINT v = name.ids[k];
        if (v == 0) {
            if (getNext)
                break;
            return SNMP_ERRORSTATUS_NOSUCHNAME;
        }
        if (v > 255 || out.length >= SNMP_MAX_SUFFIX_IDS) {
            if (!getNext)
                return SNMP_ERRORSTATUS_NOSUCHNAME;
            out.beyond = true;
            break;
        }
        out.suffix[out.length++] = static_cast<std::uint8_t>(v);
    }
    return SNMP_ERRORSTATUS_NOERROR;
}

SnmpLinkRecord MakeRequest(std::uint16_t enterprise, std::uint8_t type, const std::uint8_t* suffix, std::size_t length)
{
    SnmpLinkRecord request{};
    request.pen = enterprise;
    std::memcpy(request.oidSuffix, suffix, length);
    request.recType = type;
    request.access = SNMP_ACCESS_READWRITE;
    request.reqTag[0] = 1;
    request.reqTag[1] = 2;
    if (type == SNMP_REC_GET || type == SNMP_REC_GETNEXT)
        request.value[0] = 1;
    return request;
}

AsnInteger32 MapStatus(std::uint8_t status, BYTE type)
{
    switch (status) {
    case SNMP_ST_OK:
        return SNMP_ERRORSTATUS_NOERROR;
    case SNMP_ST_GENERR:
        return SNMP_ERRORSTATUS_GENERR;
    case SNMP_ST_NOSUCHNAME:
        return SNMP_ERRORSTATUS_NOSUCHNAME;
    case SNMP_ST_READONLY:
        return SNMP_ERRORSTATUS_READONLY;
    case SNMP_ST_BADVALUE:
        return SNMP_ERRORSTATUS_BADVALUE;
    default:
        return type == SNMP_PDU_GETNEXT ? kUnchanged : SNMP_ERRORSTATUS_NOSUCHNAME;
    }
}

bool SetOctets(AsnAny& value, const std::uint8_t* bytes, std::size_t n)
{
    auto* p = static_cast<BYTE*>(SnmpUtilMemAlloc(n ? n : 1));
    if (!p)
        return false;
    std::memcpy(p, bytes, n);
    SnmpUtilAsnAnyFree(&value);
    value.asnType = ASN_OCTETSTRING;
    value.asnValue.string.stream = p;
    value.asnValue.string.length = static_cast<UINT>(n);
    value.asnValue.string.dynamic = TRUE;
    return true;
}

// The answer's value into the binding; an answer without a typed value
// (such as the end of a recorder's variables) gives a NULL value.
bool FillValue(AsnAny& value, const SnmpLinkRecord& answer)
{
    if (answer.asnType == SNMP_ASN_INTEGER) {
        SnmpUtilAsnAnyFree(&value);
        value.asnType = ASN_INTEGER;
        value.asnValue.number = SnmpRecord::Integer(answer);
        return true;
    }
    if (answer.asnType == SNMP_ASN_OCTETSTRING)
        return SetOctets(value, answer.value, SnmpRecord::TextLength(answer));
    SnmpUtilAsnAnyFree(&value);
    value.asnType = ASN_NULL;
    return true;
}

bool SetName(AsnObjectIdentifier& name, std::uint16_t enterprise, const SnmpLinkRecord& answer)
{
    const std::size_t n = SnmpRecord::SuffixLength(answer);
    SnmpUtilOidFree(&name);
    if (n == 0)
        return true; // an empty suffix names nothing
    auto* ids = static_cast<UINT*>(SnmpUtilMemAlloc(sizeof(UINT) * (7 + n)));
    if (!ids)
        return false;
    const UINT prefix[7] = {1, 3, 6, 1, 4, 1, enterprise};
    std::memcpy(ids, prefix, sizeof prefix);
    for (std::size_t i = 0; i < n; ++i)
        ids[7 + i] = answer.oidSuffix[i];
    name.ids = ids;
    name.idLength = static_cast<UINT>(7 + n);
    return true;
}
} // namespace

BOOL CAgent::Query(BYTE requestType, SnmpVarBindList* bindings, AsnInteger32* errorStatus, AsnInteger32* errorIndex)
{
    if (errorStatus)
        *errorStatus = 0;
    if (errorIndex)
        *errorIndex = 0;
    if (!bindings)
        return TRUE;
    // A binding's handler; the first one that fails ends the pass.
    auto pass = [&](auto&& handle) {
        for (UINT i = 0; i < bindings->len; ++i) {
            const AsnInteger32 status = handle(bindings->list[i]);
            if (status != SNMP_ERRORSTATUS_NOERROR) {
                if (errorStatus)
                    *errorStatus = status;
                if (errorIndex)
                    *errorIndex = static_cast<AsnInteger32>(i + 1);
                return false;
            }
        }
        return true;
    };
    switch (requestType) {
    case SNMP_PDU_GET:
        pass([&](SnmpVarBind& b) {
            SnmpLog::LogMessage("GET called", SNMP_LOG_INFO);
            return HandleRequest(SNMP_REC_GET, b);
        });
        break;
    case SNMP_PDU_GETNEXT:
        pass([&](SnmpVarBind& b) {
            SnmpLog::LogMessage("GET_NEXT called", SNMP_LOG_INFO);
            return HandleGetNext(b);
        });
        break;
    case SNMP_PDU_SET: {
        // All or nothing: every binding is checked (answered as its SET
        // would be after the bindings before it, nothing changed) before
        // the first one is set.
        const std::uint64_t set = ++setNumbers;
        if (pass([&](SnmpVarBind& b) {
                SnmpLog::LogMessage("SET called", SNMP_LOG_INFO);
                return HandleRequest(SNMP_REC_SET_CHECK, b, set);
            }))
            pass([&](SnmpVarBind& b) { return HandleRequest(SNMP_REC_SET, b, set); });
        break;
    }
    default:
        pass([](SnmpVarBind&) { return SNMP_ERRORSTATUS_NOSUCHNAME; });
        break;
    }
    return TRUE;
}

AsnInteger32 CAgent::AnswerSessionList(SnmpVarBind& binding)
{
    std::string text;
    if (TWSNMP_COMBufferHeaderLine* h = Header()) {
        for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
            const int state = Shared::Load(h->sessionState[s]);
            if (state == SESSION_FREE)
                continue;
            char buf[96];
            std::snprintf(buf, sizeof buf, "S[%u]: Up(%d) Pen(%d) ApId(%d) ApInst(%d)   ", s, state,
                          int(Shared::Load(h->sessionPen[s])), int(Shared::Load(h->sessionApId[s])),
                          int(Shared::Load(h->sessionApInst[s])));
            text += buf;
        }
    }
    if (text.empty())
        text = "No active session";
    if (!SetOctets(binding.value, reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        return SNMP_ERRORSTATUS_GENERR;
    return SNMP_ERRORSTATUS_NOERROR;
}

AsnInteger32 CAgent::HandleRequest(std::uint8_t type, SnmpVarBind& binding, std::uint64_t setNumber)
{
    const bool set = type == SNMP_REC_SET || type == SNMP_REC_SET_CHECK;
    ParsedName name;
    if (AsnInteger32 st = ParseName(binding.name, false, name); st != SNMP_ERRORSTATUS_NOERROR)
        return st;
    if (name.bare) {
        if (set)
            return SNMP_ERRORSTATUS_READONLY;
        if (name.enterprise == ServedEnterpriseTable[0])
            return AnswerSessionList(binding);
    }
    if (name.length < 2)
        return SNMP_ERRORSTATUS_NOSUCHNAME;

    SnmpLinkRecord request = MakeRequest(name.enterprise, type, name.suffix, name.length);
    request.setNumber = setNumber;
    if (set) {
        if (binding.value.asnType == ASN_INTEGER) {
            SnmpRecord::SetInteger(request, binding.value.asnValue.number);
        } else if (binding.value.asnType == ASN_OCTETSTRING) {
            const AsnOctetString& s = binding.value.asnValue.string;
            if (s.length > SNMP_MAX_SET_TEXT)
                return SNMP_ERRORSTATUS_BADVALUE; // would not fit the record
            // An empty text may come without a buffer.
            if (s.length > 0)
                std::memcpy(request.value, s.stream, s.length);
            request.asnType = SNMP_ASN_OCTETSTRING;
            request.valueLength = static_cast<std::uint16_t>(s.length);
        }
    }
    SnmpLinkRecord answer;
    if (const AsnInteger32 st = Forward(request, answer); st != SNMP_ERRORSTATUS_NOERROR)
        return st;
    const AsnInteger32 st = MapStatus(answer.status, SNMP_PDU_GET);
    if (st != SNMP_ERRORSTATUS_NOERROR || set)
        return st;
    return FillValue(binding.value, answer) ? SNMP_ERRORSTATUS_NOERROR : SNMP_ERRORSTATUS_GENERR;
}

AsnInteger32 CAgent::HandleGetNext(SnmpVarBind& binding)
{
    Trace(kTraceGetNext, "Enter");
    ParsedName name;
    if (AsnInteger32 st = ParseName(binding.name, true, name); st != SNMP_ERRORSTATUS_NOERROR)
        return st;
    if (name.bare && name.enterprise == ServedEnterpriseTable[0]) {
        const AsnInteger32 st = AnswerSessionList(binding);
        if (st == SNMP_ERRORSTATUS_NOERROR)
            Trace(kTraceGetNext, "Exit");
        return st;
    }
    NextName::Name from(name.suffix, name.suffix + name.length);
    if (name.beyond)
        from.push_back(NextName::kBeyond);
    const NextName::Ask ask = [&](std::uint8_t type, const NextName::Name& suffix, SnmpLinkRecord& answer) {
        const std::vector<std::uint8_t> ids(suffix.begin(), suffix.end());
        SnmpLinkRecord request = MakeRequest(name.enterprise, type, ids.data(), ids.size());
        switch (Forward(request, answer)) {
        case SNMP_ERRORSTATUS_NOERROR:
            return NextName::Sent::Answered;
        case SNMP_ERRORSTATUS_NOSUCHNAME:
            return NextName::Sent::NoSession;
        default:
            return NextName::Sent::NoAnswer;
        }
    };
    const NextName::Next next = NextName::Find(from, ConnectedInstances(name.enterprise), ask);
    switch (next.kind) {
    case NextName::Next::End:
        return SNMP_ERRORSTATUS_NOSUCHNAME; // the service goes on with the next subtree
    case NextName::Next::NoAnswer:
        return kNoAnswer;
    case NextName::Next::Refused: {
        const AsnInteger32 st = MapStatus(next.answer.status, SNMP_PDU_GETNEXT);
        return st == kUnchanged ? SNMP_ERRORSTATUS_NOERROR : st;
    }
    case NextName::Next::Found:
        break;
    }
    if (!SetName(binding.name, name.enterprise, next.answer) || !FillValue(binding.value, next.answer))
        return SNMP_ERRORSTATUS_GENERR;
    Trace(kTraceGetNext, "Exit");
    return SNMP_ERRORSTATUS_NOERROR;
}

std::vector<NextName::Instance> CAgent::ConnectedInstances(std::uint16_t enterprise) const
{
    std::vector<NextName::Instance> found;
    if (TWSNMP_COMBufferHeaderLine* h = Header()) {
        for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
            if (Shared::Load(h->sessionState[s]) == SESSION_CONNECTED && Shared::Load(h->sessionPen[s]) == enterprise)
                found.push_back({Shared::Load(h->sessionApId[s]), Shared::Load(h->sessionApInst[s])});
        }
    }
    return found;
}

AsnInteger32 CAgent::Forward(SnmpLinkRecord& request, SnmpLinkRecord& answer)
{
    const std::uint8_t id = request.oidSuffix[0], instance = request.oidSuffix[1];
    const int s = SnmpSession::GetCurrentSnmpSessionId(request.pen, static_cast<char>(id), static_cast<char>(instance));
    TWSNMP_COMBufferHeaderLine* h = Header();
    if (s < 0 || !h || Shared::Load(h->sessionState[s]) != SESSION_CONNECTED)
        return SNMP_ERRORSTATUS_NOSUCHNAME;

    PendingReply mine;
    bool answered = false;
    {
        std::unique_lock lock(sessionLock[s]);
        // The worker may have closed the session since the look-up.
        if (Shared::Load(h->sessionState[s]) != SESSION_CONNECTED || Shared::Load(h->sessionPen[s]) != request.pen ||
            Shared::Load(h->sessionApId[s]) != id || Shared::Load(h->sessionApInst[s]) != instance || !holdsViews[s])
            return SNMP_ERRORSTATUS_NOSUCHNAME;
        request.seq = NextSequenceNumber(s);
        mine.seq = request.seq;
        mine.views = viewsGeneration[s];
        WriteRequestRecord(s, request); // a full ring ends in the time-out below
        // The budget ends after the last whole poll that fits, and a final
        // look follows it. The lock is not held while waiting: the requests
        // behind this one are on their way to the recorder meanwhile.
        using namespace std::chrono;
        const unsigned poll = std::max(1u, pollMs);
        pending[s].push_back(&mine);
        answered = AwaitReply(s, lock, mine, steady_clock::now() + milliseconds(budgetMs - budgetMs % poll));
    }
    if (!answered)
        return kNoAnswer;
    answer = mine.answer;
    return SNMP_ERRORSTATUS_NOERROR;
}

void CAgent::TakeRepliesLocked(unsigned s)
{
    SnmpLinkRecord r;
    while (ReadReplyRecord(s, r)) {
        for (PendingReply* waiting : pending[s]) {
            if (!waiting->answered && waiting->seq == r.seq) {
                waiting->answer = r;
                waiting->answered = true;
                waiting->wake.notify_one();
                break;
            }
        }
    }
}

void CAgent::PassWatchLocked(unsigned s)
{
    for (PendingReply* waiting : pending[s]) {
        if (!waiting->answered) {
            waiting->wake.notify_one();
            return;
        }
    }
}

bool CAgent::AwaitReply(unsigned s, std::unique_lock<std::mutex>& lock, PendingReply& mine,
                        std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    const milliseconds poll(std::max(1u, pollMs));
    auto leave = [&](bool answered) {
        std::erase(pending[s], &mine);
        PassWatchLocked(s);
        return answered;
    };
    bool watched = false;
    for (bool last = false;;) {
        // The session this request was written to may have ended meanwhile.
        const bool same = holdsViews[s] && viewsGeneration[s] == mine.views;
        if (same)
            TakeRepliesLocked(s);
        if (mine.answered)
            return leave(true);
        if (last || !same)
            return leave(false);
        const auto now = steady_clock::now();
        if (now >= deadline) {
            last = true; // one more look
            continue;
        }
        const auto wait = std::min<steady_clock::duration>(poll, deadline - now);
        const auto oldest =
            std::find_if(pending[s].begin(), pending[s].end(), [](const PendingReply* p) { return !p->answered; });
        const bool watching = oldest != pending[s].end() && *oldest == &mine;
        if (!watching) {
            mine.wake.wait_for(lock, wait);
            continue;
        }
        // The recorder rings the IN wake-up when it answers; the poll stays
        // for a recorder without one.
        const std::shared_ptr<SnmpWake> wake = inWake[s];
        const std::uint32_t ticket = wake ? wake->Ticket() : 0;
        TakeRepliesLocked(s); // what came before the ticket
        if (mine.answered || !wake)
            continue;
        lock.unlock();
        // Watched once only: a recorder that missed that moment is slow.
        wake->Wait(ticket, duration_cast<microseconds>(wait), watched ? microseconds(0) : kReplySpin);
        watched = true;
        lock.lock();
    }
}
