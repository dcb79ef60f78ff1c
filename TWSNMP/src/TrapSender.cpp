// Trap records of the main ring packed into enterprise-specific traps.
#include "Agent.h"

#include "ServedEnterpriseTable.h"
#include "twsnmp/SharedFields.h"
#include "twsnmp/SnmpLog.h"
#include "twsnmp/SnmpRecord.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/SnmpTime.h"

#include <cstdio>
#include <cstring>

namespace {
// One trap must fit one datagram: a batch larger than this is sent as
// several traps (each call sends what fits and leaves the rest pending).
constexpr unsigned kMaxBindingsPerTrap = 32;
constexpr std::size_t kMaxValueBytesPerTrap = 4096;

// Static storage, because Trap hands out a pointer to it that must outlive the call; the next
// successful trap overwrites it.
UINT g_enterpriseIds[7];

std::string Format(const char* fmt, auto... args)
{
    // Longer text is cut to 1199 characters plus the terminator.
    char buf[1200];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}
} // namespace

// Packs pending trap records, from trapReadIndex up to the ring's read index, into one variable
// binding list. TRUE means the list holds at least one binding and the outputs are filled; FALSE
// leaves the list empty. Records that did not fit wait for the next call.
BOOL CAgent::Trap(AsnObjectIdentifier* enterprise, AsnInteger32* genericTrap, AsnInteger32* specificTrap,
                  AsnTimeticks* timeStamp, SnmpVarBindList* bindings)
{
    if (bindings) {
        bindings->list = nullptr;
        bindings->len = 0;
    }
    TWSNMP_COMBufferHeaderLine* h = Header();
    if (!h || !bindings)
        return FALSE;

    // Held to the end, since the cursor, the sent counter and the enterprise ids are all updated
    // below.
    std::lock_guard lock(trapLock);
    const std::uint16_t R = SnmpRing::LoadReadIndex(h);
    std::uint16_t T = Shared::Load(h->trapReadIndex);
    if (!SnmpRing::IsValidIndex(R))
        return FALSE; // the worker repairs the ring
    if (R == T)
        return FALSE;
    // An invalid cursor, or one just ahead of R (a backlog of SNMP_RING_LAST - 1 records), is
    // moved to R, which drops the backlog.
    if (!SnmpRing::IsValidIndex(T) || T == SnmpRing::Next(R)) {
        Shared::Store(h->trapReadIndex, R);
        return FALSE;
    }
    // After a wrap the ring length is added: R = 2 and T = SNMP_RING_LAST - 1 give 3 pending.
    const unsigned pending = R > T ? unsigned(R - T) : unsigned(R + SNMP_RING_LAST - T);
    const unsigned room = pending < kMaxBindingsPerTrap ? pending : kMaxBindingsPerTrap;
    auto* list = static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(sizeof(SnmpVarBind) * room));
    if (!list)
        return FALSE;

    unsigned count = 0;
    std::size_t valueBytes = 0;
    std::uint16_t pen = ServedEnterpriseTable[0];
    std::uint16_t i = T;
    for (; i != R; i = SnmpRing::Next(i)) {
        const SnmpLinkRecord* slot = SnmpRing::Slot(h, i);
        SnmpLinkRecord rec;
        // Work on a local copy, so the checks and the binding use the same values.
        std::memcpy(&rec, slot, sizeof rec);
        // Skipped records still move i on, so they are not looked at again.
        if (rec.recType != SNMP_REC_TRAP || rec.oidSuffix[2] != 1)
            continue;
        if (rec.asnType != SNMP_ASN_OCTETSTRING && rec.asnType != SNMP_ASN_INTEGER)
            continue; // no value to send
        const std::size_t textLen = rec.asnType == SNMP_ASN_OCTETSTRING ? SnmpRecord::TextLength(rec) : 4;
        // With 4000 bytes packed, a 200-byte text would exceed 4096 and stays pending. The count >
        // 0 test lets a first record through whatever its size, or it would block the queue.
        if (count == room || (count > 0 && valueBytes + textLen > kMaxValueBytesPerTrap))
            break; // the rest goes out with the next trap

        pen = IsServedEnterprise(rec.pen) ? rec.pen : ServedEnterpriseTable[0];
        SnmpVarBind& vb = list[count];
        const std::size_t n = SnmpRecord::SuffixLength(rec);
        // Seven ids of enterprise prefix, then the record's own suffix.
        vb.name.ids = static_cast<UINT*>(SnmpUtilMemAlloc(sizeof(UINT) * (7 + n)));
        if (!vb.name.ids)
            break;
        const UINT prefix[7] = {1, 3, 6, 1, 4, 1, pen};
        std::memcpy(vb.name.ids, prefix, sizeof prefix);
        for (std::size_t k = 0; k < n; ++k)
            vb.name.ids[7 + k] = rec.oidSuffix[k];
        vb.name.idLength = static_cast<UINT>(7 + n);
        if (rec.asnType == SNMP_ASN_OCTETSTRING) {
            // At least one byte is requested, so null always means failure, even for empty text.
            auto* p = static_cast<BYTE*>(SnmpUtilMemAlloc(textLen ? textLen : 1));
            if (!p) {
                // This entry is not yet counted, so its name must be freed here; the record stays
                // pending.
                SnmpUtilOidFree(&vb.name);
                break;
            }
            std::memcpy(p, rec.value, textLen);
            vb.value.asnType = ASN_OCTETSTRING;
            // TRUE marks the buffer as dynamically allocated, so freeing the binding list releases
            // it too.
            vb.value.asnValue.string = {p, static_cast<UINT>(textLen), TRUE};
        } else {
            vb.value.asnType = ASN_INTEGER;
            vb.value.asnValue.number = SnmpRecord::Integer(rec);
        }
        ++sentTrapCounter;
        ++count;
        valueBytes += textLen;
        if (i < 20 || i > 1000) {
            SnmpLog::LogMessage(Format("Sending Trap. Count %u, Time: %lf, Read: %d, i_MaxNumberOfTraps:%u, "
                                       "TrapRead: %d, Index:%u \n",
                                       sentTrapCounter, SnmpTime::GetTime(), int(R), pending, int(i), count),
                                SNMP_LOG_INFO);
            if (rec.asnType == SNMP_ASN_OCTETSTRING)
                SnmpLog::LogMessage(Format("Sending Trap. l:%d, msg:%s", int(textLen), SnmpRecord::Text(rec).c_str()),
                                    SNMP_LOG_INFO);
        }
    }
    SnmpLog::LogMessage(Format("Leaving Sending Trap. Time: %lf, Read: %d, TrapRead: %d, Index:%u \n",
                               SnmpTime::GetTime(), int(R), int(i), count),
                        SNMP_LOG_INFO);
    // i is the first record not handled, or R when all were. It is stored even when nothing was
    // packed, so that skipped records are passed for good.
    Shared::Store(h->trapReadIndex, i);

    if (count == 0) {
        // No entry owns memory at this point, so freeing the array is enough.
        SnmpUtilMemFree(list);
        return FALSE;
    }
    bindings->list = list;
    bindings->len = count;
    const UINT prefix[7] = {1, 3, 6, 1, 4, 1, pen};
    std::memcpy(g_enterpriseIds, prefix, sizeof prefix);
    if (enterprise) {
        enterprise->idLength = 7;
        enterprise->ids = g_enterpriseIds;
    }
    if (genericTrap)
        *genericTrap = SNMP_GENERICTRAP_ENTERSPECIFIC;
    if (specificTrap)
        *specificTrap = 1;
    // Milliseconds to hundredths of a second: 1234 ms gives 123.
    if (timeStamp)
        *timeStamp = static_cast<AsnTimeticks>((clock.load()->TickMs() - startTick.load()) / 10);
    return TRUE;
}
