#include "SubtreeHandlers.h"

#include "NetSnmp.h"

#include <cstring>
#include <vector>

namespace {

// A binding list for the agent; freed with the agent's own helpers.
class BindingList {
public:
    explicit BindingList(std::size_t n)
    {
        list_.len = static_cast<UINT>(n);
        list_.list = static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(sizeof(SnmpVarBind) * (n ? n : 1)));
        for (std::size_t i = 0; i < n; ++i)
            list_.list[i].value.asnType = ASN_NULL;
    }
    ~BindingList() { SnmpUtilVarBindListFree(&list_); }
    BindingList(const BindingList&) = delete;
    BindingList& operator=(const BindingList&) = delete;

    bool Ok() const { return list_.list != nullptr; }
    SnmpVarBindList* Get() { return &list_; }
    SnmpVarBind& operator[](std::size_t i) { return list_.list[i]; }

private:
    SnmpVarBindList list_{};
};

bool SetName(SnmpVarBind& vb, const oid* name, std::size_t len)
{
    vb.name.ids = static_cast<UINT*>(SnmpUtilMemAlloc(sizeof(UINT) * (len ? len : 1)));
    if (!vb.name.ids)
        return false;
    for (std::size_t i = 0; i < len; ++i)
        vb.name.ids[i] = static_cast<UINT>(name[i]);
    vb.name.idLength = static_cast<UINT>(len);
    return true;
}

std::vector<oid> ToOid(const AsnObjectIdentifier& id)
{
    std::vector<oid> out(id.idLength);
    for (UINT i = 0; i < id.idLength; ++i)
        out[i] = id.ids[i];
    return out;
}

bool IsV1(netsnmp_agent_request_info* reqinfo)
{
    return reqinfo && reqinfo->asp && reqinfo->asp->pdu && reqinfo->asp->pdu->version == SNMP_VERSION_1;
}

// The agent's answer into net-snmp's binding; false when it carries no value.
bool StoreValue(netsnmp_variable_list* var, const AsnAny& value)
{
    if (value.asnType == ASN_INTEGER) {
        const long n = value.asnValue.number;
        return snmp_set_var_typed_integer(var, ASN_INTEGER, n) == 0;
    }
    if (value.asnType == ASN_OCTETSTRING) {
        const AsnOctetString& s = value.asnValue.string;
        return snmp_set_var_typed_value(var, ASN_OCTET_STR, s.stream, s.length) == 0;
    }
    return false;
}

// Errors of GET and GETNEXT. v1 knows no resourceUnavailable: net-snmp would
// pass it through unchanged, so it becomes genErr here.
int ReadError(AsnInteger32 status, bool v1)
{
    if (status == SNMP_ERRORSTATUS_RESOURCEUNAVAILABLE)
        return v1 ? SNMP_ERR_GENERR : SNMP_ERR_RESOURCEUNAVAILABLE;
    return SNMP_ERR_GENERR;
}

// Errors of SET: v1 keeps the agent's codes, v2c gets their v2 forms.
int SetError(AsnInteger32 status, bool v1)
{
    switch (status) {
    case SNMP_ERRORSTATUS_NOSUCHNAME:
        return v1 ? SNMP_ERR_NOSUCHNAME : SNMP_ERR_NOCREATION;
    case SNMP_ERRORSTATUS_BADVALUE:
        return v1 ? SNMP_ERR_BADVALUE : SNMP_ERR_WRONGVALUE;
    case SNMP_ERRORSTATUS_READONLY:
        return v1 ? SNMP_ERR_READONLY : SNMP_ERR_NOTWRITABLE;
    case SNMP_ERRORSTATUS_RESOURCEUNAVAILABLE:
        return v1 ? SNMP_ERR_GENERR : SNMP_ERR_RESOURCEUNAVAILABLE;
    default:
        return SNMP_ERR_GENERR;
    }
}

void HandleGet(AgentLibrary& agent, netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests)
{
    const bool v1 = IsV1(reqinfo);
    std::vector<netsnmp_request_info*> reqs;
    for (netsnmp_request_info* r = requests; r; r = r->next)
        if (!r->processed)
            reqs.push_back(r);

    // The agent stops at the first failing binding; the ones after it are
    // asked again so that each gets its own answer (v2c exceptions).
    std::size_t start = 0;
    while (start < reqs.size()) {
        const std::size_t n = reqs.size() - start;
        BindingList list(n);
        if (!list.Ok())
            return (void)netsnmp_set_request_error(reqinfo, reqs[start], SNMP_ERR_GENERR);
        for (std::size_t k = 0; k < n; ++k) {
            netsnmp_variable_list* var = reqs[start + k]->requestvb;
            if (!SetName(list[k], var->name, var->name_length))
                return (void)netsnmp_set_request_error(reqinfo, reqs[start], SNMP_ERR_GENERR);
        }
        AsnInteger32 es = 0, ei = 0;
        agent.query(SNMP_PDU_GET, list.Get(), &es, &ei);
        std::size_t failed = n;
        if (es != SNMP_ERRORSTATUS_NOERROR)
            failed = (ei >= 1 && std::size_t(ei) <= n) ? std::size_t(ei - 1) : 0;
        for (std::size_t k = 0; k < failed; ++k) {
            if (!StoreValue(reqs[start + k]->requestvb, list[k].value))
                netsnmp_set_request_error(reqinfo, reqs[start + k], SNMP_ERR_GENERR);
        }
        if (es == SNMP_ERRORSTATUS_NOERROR)
            return;
        netsnmp_request_info* bad = reqs[start + failed];
        if (es == SNMP_ERRORSTATUS_NOSUCHNAME) {
            // net-snmp turns this into noSuchName with this binding's index for v1
            netsnmp_set_request_error(reqinfo, bad, SNMP_NOSUCHOBJECT);
        } else {
            netsnmp_set_request_error(reqinfo, bad, ReadError(es, v1));
            return;
        }
        start += failed + 1;
    }
}

// One query of one name; the answer stays in `list`.
AsnInteger32 QueryOne(AgentLibrary& agent, BYTE type, const oid* name, std::size_t len, BindingList& list)
{
    if (!list.Ok() || !SetName(list[0], name, len))
        return SNMP_ERRORSTATUS_GENERR;
    AsnInteger32 es = 0, ei = 0;
    agent.query(type, list.Get(), &es, &ei);
    return es;
}

void HandleGetNext(AgentLibrary& agent, netsnmp_handler_registration* reg, netsnmp_agent_request_info* reqinfo,
                   netsnmp_request_info* requests)
{
    const bool v1 = IsV1(reqinfo);
    for (netsnmp_request_info* r = requests; r; r = r->next) {
        if (r->processed)
            continue;
        netsnmp_variable_list* var = r->requestvb;
        // A walk that comes from before this subtree starts at its root, and
        // the root itself may answer (the agent's session list does).
        std::vector<oid> from(var->name, var->name + var->name_length);
        bool inclusive = r->inclusive != 0;
        if (snmp_oid_compare(var->name, var->name_length, reg->rootoid, reg->rootoid_len) < 0) {
            from.assign(reg->rootoid, reg->rootoid + reg->rootoid_len);
            inclusive = true;
        }
        if (inclusive) {
            BindingList list(1);
            if (QueryOne(agent, SNMP_PDU_GET, from.data(), from.size(), list) == SNMP_ERRORSTATUS_NOERROR &&
                list[0].value.asnType != ASN_NULL) {
                if (snmp_set_var_objid(var, from.data(), from.size()) != 0 || !StoreValue(var, list[0].value)) {
                    snmp_set_var_typed_value(var, ASN_NULL, nullptr, 0);
                    netsnmp_set_request_error(reqinfo, r, SNMP_ERR_GENERR);
                }
                continue;
            }
        }
        BindingList list(1);
        const AsnInteger32 es = QueryOne(agent, SNMP_PDU_GETNEXT, from.data(), from.size(), list);
        if (es == SNMP_ERRORSTATUS_NOSUCHNAME)
            continue; // nothing here: net-snmp goes on with the next subtree
        if (es != SNMP_ERRORSTATUS_NOERROR) {
            netsnmp_set_request_error(reqinfo, r, ReadError(es, v1));
            continue;
        }
        // Only a name greater than the request and inside this subtree moves
        // the walk on; anything else (the end of a recorder's variables, the
        // session list) ends this subtree, so a walk ends cleanly.
        const std::vector<oid> next = ToOid(list[0].name);
        if (next.empty() || snmp_oid_compare(next.data(), next.size(), from.data(), from.size()) <= 0 ||
            netsnmp_oid_is_subtree(reg->rootoid, reg->rootoid_len, next.data(), next.size()) != 0)
            continue;
        if (snmp_set_var_objid(var, next.data(), next.size()) != 0 || !StoreValue(var, list[0].value)) {
            snmp_set_var_typed_value(var, ASN_NULL, nullptr, 0);
            netsnmp_set_request_error(reqinfo, r, SNMP_ERR_GENERR);
        }
    }
}

void HandleSetAction(AgentLibrary& agent, netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests)
{
    const bool v1 = IsV1(reqinfo);
    for (netsnmp_request_info* r = requests; r; r = r->next) {
        if (r->processed)
            continue;
        netsnmp_variable_list* var = r->requestvb;
        BindingList list(1);
        if (!list.Ok() || !SetName(list[0], var->name, var->name_length)) {
            netsnmp_set_request_error(reqinfo, r, SNMP_ERR_GENERR);
            return;
        }
        SnmpVarBind& vb = list[0];
        if (var->type == ASN_INTEGER && var->val.integer) {
            vb.value.asnType = ASN_INTEGER;
            vb.value.asnValue.number = static_cast<AsnInteger32>(*var->val.integer);
        } else if (var->type == ASN_OCTET_STR) {
            vb.value.asnType = ASN_OCTETSTRING;
            vb.value.asnValue.string.stream = var->val.string; // borrowed, not dynamic
            vb.value.asnValue.string.length = static_cast<UINT>(var->val_len);
            vb.value.asnValue.string.dynamic = FALSE;
        }
        AsnInteger32 es = 0, ei = 0;
        agent.query(SNMP_PDU_SET, list.Get(), &es, &ei);
        if (es != SNMP_ERRORSTATUS_NOERROR) {
            netsnmp_set_request_error(reqinfo, r, SetError(es, v1));
            return; // earlier bindings stay applied: the agent has no undo
        }
    }
}

int Handle(netsnmp_mib_handler* handler, netsnmp_handler_registration* reg, netsnmp_agent_request_info* reqinfo,
           netsnmp_request_info* requests)
{
    auto* self = static_cast<SubtreeHandlers*>(handler->myvoid);
    AgentLibrary& agent = self->Agent();
    if (!agent.query)
        return SNMP_ERR_GENERR;
    switch (reqinfo->mode) {
    case MODE_GET:
        HandleGet(agent, reqinfo, requests);
        break;
    case MODE_GETNEXT:
        HandleGetNext(agent, reg, reqinfo, requests);
        break;
    case MODE_SET_ACTION:
        HandleSetAction(agent, reqinfo, requests);
        break;
    default:
        // RESERVE1/2, COMMIT, FREE, UNDO: the agent applies a SET in one step.
        break;
    }
    return SNMP_ERR_NOERROR;
}

} // namespace

SubtreeHandlers::~SubtreeHandlers() { Unregister(); }

bool SubtreeHandlers::Register(std::string& error)
{
    for (const std::vector<UINT>& view : agent_.Views()) {
        std::vector<oid> root(view.begin(), view.end());
        std::string name = "twsnmp";
        for (UINT id : view)
            name += "." + std::to_string(id);
        netsnmp_handler_registration* reg =
            netsnmp_create_handler_registration(name.c_str(), Handle, root.data(), root.size(), HANDLER_CAN_RWRITE);
        if (!reg) {
            error = "cannot create the handler of " + name;
            return false;
        }
        reg->handler->myvoid = this;
        if (netsnmp_register_handler(reg) != MIB_REGISTERED_OK) {
            error = "cannot register " + name;
            return false;
        }
        registrations_.push_back(reg);
    }
    return true;
}

void SubtreeHandlers::Unregister()
{
    for (netsnmp_handler_registration* reg : registrations_)
        netsnmp_unregister_handler(reg);
    registrations_.clear();
}
