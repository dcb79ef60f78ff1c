/*
 * Turns traps queued in the agent into net-snmp notifications. When the agent's trap descriptor
 * becomes readable, the loop resets it and drains the agent, and each trap is rebuilt as a v2
 * variable list, sent and freed before the next is fetched. The descriptor stays the agent's: it
 * is watched here but not closed, so watching must stop before the agent is unloaded.
 */
#include "TrapPump.h"

#include "NetSnmp.h"

#include <cstdint>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kMaxTrapsPerEvent = 1024;

void OnReadable(int fd, void* data)
{
    // Reset before draining: a trap signalled during the drain makes the descriptor readable again
    // instead of being lost with the reset.
    std::uint64_t count;
    [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
    static_cast<TrapPump*>(data)->Drain();
}

void SendOne(const AsnObjectIdentifier& enterprise, AsnInteger32 generic, AsnInteger32 specific,
             const SnmpVarBindList& bindings)
{
    static const oid snmpTrapOid[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
    std::vector<oid> trapOid;
    if (generic == SNMP_GENERICTRAP_ENTERSPECIFIC) {
        // v1 enterprise + specific becomes enterprise.0.specific
        for (UINT i = 0; i < enterprise.idLength; ++i)
            trapOid.push_back(enterprise.ids[i]);
        trapOid.push_back(0);
        trapOid.push_back(static_cast<oid>(specific));
    } else {
        // Generic traps count from 0 but their v2 identifiers from 1: coldStart (0) becomes
        // 1.3.6.1.6.3.1.1.5.1.
        trapOid = {1, 3, 6, 1, 6, 3, 1, 1, 5, static_cast<oid>(generic + 1)};
    }
    netsnmp_variable_list* vars = nullptr;
    snmp_varlist_add_variable(&vars, snmpTrapOid, OID_LENGTH(snmpTrapOid), ASN_OBJECT_ID,
                              reinterpret_cast<const u_char*>(trapOid.data()), trapOid.size() * sizeof(oid));
    for (UINT i = 0; i < bindings.len; ++i) {
        const SnmpVarBind& vb = bindings.list[i];
        std::vector<oid> name(vb.name.ids, vb.name.ids + vb.name.idLength);
        if (vb.value.asnType == ASN_INTEGER) {
            // Widened because net-snmp reads an ASN_INTEGER value as a long, while the agent's
            // number has 32 bits.
            const long n = vb.value.asnValue.number;
            snmp_varlist_add_variable(&vars, name.data(), name.size(), ASN_INTEGER, reinterpret_cast<const u_char*>(&n),
                                      sizeof n);
        } else if (vb.value.asnType == ASN_OCTETSTRING) {
            snmp_varlist_add_variable(&vars, name.data(), name.size(), ASN_OCTET_STR, vb.value.asnValue.string.stream,
                                      vb.value.asnValue.string.length);
        }
    }
    send_v2trap(vars);
    snmp_free_varbind(vars);
}
} // namespace

TrapPump::~TrapPump() { Stop(); }

bool TrapPump::Start()
{
    fd = agent.TrapEventFd();
    if (fd < 0)
        return false;
    return register_readfd(fd, OnReadable, this) == 0;
}

void TrapPump::Stop()
{
    // The guard lets the destructor run after an explicit Stop, or after a Start that got no
    // descriptor.
    if (fd >= 0)
        unregister_readfd(fd);
    fd = -1;
}

int TrapPump::Drain()
{
    if (!agent.trap)
        return 0;
    int sent = 0;
    for (int k = 0; k < kMaxTrapsPerEvent; ++k) {
        AsnObjectIdentifier enterprise{};
        AsnInteger32 generic = 0, specific = 0;
        AsnTimeticks stamp = 0;
        SnmpVarBindList bindings{};
        if (!agent.trap(&enterprise, &generic, &specific, &stamp, &bindings))
            break;
        SendOne(enterprise, generic, specific, bindings);
        // Only the bindings belong to the host; the enterprise identifier remains the agent's and
        // must not be freed.
        SnmpUtilVarBindListFree(&bindings);
        ++sent;
    }
    return sent;
}
