#include "SubtreeHandlers.h"

#include "NetSnmp.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A binding list for the agent; freed with the agent's own helpers.
class BindingList {
public:
    explicit BindingList(std::size_t n)
    {
        list.len = static_cast<UINT>(n);
        list.list = static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(sizeof(SnmpVarBind) * (n ? n : 1)));
        for (std::size_t i = 0; i < n; ++i)
            list.list[i].value.asnType = ASN_NULL;
    }
    ~BindingList() { SnmpUtilVarBindListFree(&list); }
    BindingList(const BindingList&) = delete;
    BindingList& operator=(const BindingList&) = delete;

    bool Ok() const { return list.list != nullptr; }
    SnmpVarBindList* Get() { return &list; }
    SnmpVarBind& operator[](std::size_t i) { return list.list[i]; }

private:
    SnmpVarBindList list{};
};

// What the loop copied out of one net-snmp request for the query thread,
// and what the thread found for it. Only the loop touches `request`.
struct Binding {
    netsnmp_request_info* request = nullptr;
    std::vector<UINT> name;
    bool inclusive = false;
    // GETNEXT: the query thread has yet to look for this binding's answer
    bool open = true;
    // SET: the value to write
    u_char type = ASN_NULL;
    long integer = 0;
    std::vector<u_char> bytes;

    // The outcome
    bool hasValue = false;
    std::vector<UINT> newName; // GETNEXT: where the walk moves to
    u_char valueType = ASN_NULL;
    long valueInteger = 0;
    std::vector<u_char> valueBytes;
    int error = SNMP_ERR_NOERROR;
};

struct Job {
    int mode = 0;
    bool v1 = false;
    std::vector<UINT> root;
    std::vector<Binding> bindings;
};

bool IsV1(netsnmp_agent_request_info* reqinfo)
{
    return reqinfo && reqinfo->asp && reqinfo->asp->pdu && reqinfo->asp->pdu->version == SNMP_VERSION_1;
}

// Sub-identifiers beyond 32 bits cannot be served: they become the largest
// 32-bit one, which the agent refuses, instead of aliasing a smaller one.
std::vector<UINT> FromOid(const oid* name, std::size_t len)
{
    std::vector<UINT> out(len);
    for (std::size_t i = 0; i < len; ++i)
        out[i] = name[i] > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<UINT>(name[i]);
    return out;
}

std::vector<oid> ToOid(const std::vector<UINT>& ids) { return std::vector<oid>(ids.begin(), ids.end()); }

bool SetName(SnmpVarBind& vb, const std::vector<UINT>& name)
{
    vb.name.ids = static_cast<UINT*>(SnmpUtilMemAlloc(sizeof(UINT) * (name.empty() ? 1 : name.size())));
    if (!vb.name.ids)
        return false;
    std::copy(name.begin(), name.end(), vb.name.ids);
    vb.name.idLength = static_cast<UINT>(name.size());
    return true;
}

int Compare(const std::vector<UINT>& a, const std::vector<UINT>& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end())   ? -1
           : std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end()) ? 1
                                                                                  : 0;
}

bool IsUnder(const std::vector<UINT>& root, const std::vector<UINT>& name)
{
    return name.size() >= root.size() && std::equal(root.begin(), root.end(), name.begin());
}

// The agent's answer kept for the loop; false when it carries no value.
bool Keep(Binding& b, const AsnAny& value)
{
    if (value.asnType == ASN_INTEGER) {
        b.valueType = ASN_INTEGER;
        b.valueInteger = value.asnValue.number;
    } else if (value.asnType == ASN_OCTETSTRING) {
        const AsnOctetString& s = value.asnValue.string;
        b.valueType = ASN_OCTET_STR;
        b.valueBytes.assign(s.stream, s.stream + s.length);
    } else {
        return false;
    }
    b.hasValue = true;
    return true;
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

void RunGet(AgentLibrary& agent, QueryPool& pool, Job& job)
{
    std::vector<Binding>& reqs = job.bindings;
    // The agent stops at the first failing binding; the ones after it are
    // asked again so that each gets its own answer (v2c exceptions).
    std::size_t start = 0;
    while (start < reqs.size() && !pool.Stopping()) {
        const std::size_t n = reqs.size() - start;
        BindingList list(n);
        if (!list.Ok()) {
            reqs[start].error = SNMP_ERR_GENERR;
            return;
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (!SetName(list[k], reqs[start + k].name)) {
                reqs[start].error = SNMP_ERR_GENERR;
                return;
            }
        }
        AsnInteger32 es = 0, ei = 0;
        agent.query(SNMP_PDU_GET, list.Get(), &es, &ei);
        std::size_t failed = n;
        if (es != SNMP_ERRORSTATUS_NOERROR)
            failed = (ei >= 1 && std::size_t(ei) <= n) ? std::size_t(ei - 1) : 0;
        for (std::size_t k = 0; k < failed; ++k) {
            if (!Keep(reqs[start + k], list[k].value))
                reqs[start + k].error = SNMP_ERR_GENERR;
        }
        if (es == SNMP_ERRORSTATUS_NOERROR)
            return;
        Binding& bad = reqs[start + failed];
        if (es == SNMP_ERRORSTATUS_NOSUCHNAME) {
            // net-snmp turns this into noSuchName with this binding's index for v1
            bad.error = SNMP_NOSUCHOBJECT;
        } else {
            bad.error = ReadError(es, job.v1);
            return;
        }
        start += failed + 1;
    }
}

// One query of one name; the answer stays in `list`.
AsnInteger32 QueryOne(AgentLibrary& agent, BYTE type, const std::vector<UINT>& name, BindingList& list)
{
    if (!list.Ok() || !SetName(list[0], name))
        return SNMP_ERRORSTATUS_GENERR;
    AsnInteger32 es = 0, ei = 0;
    agent.query(type, list.Get(), &es, &ei);
    return es;
}

void RunGetNext(AgentLibrary& agent, QueryPool& pool, Job& job)
{
    for (Binding& b : job.bindings) {
        if (pool.Stopping())
            return;
        if (!b.open)
            continue;
        b.open = false;
        // A walk that comes from before this subtree starts at its root, and
        // the root itself may answer (the agent's session list does).
        std::vector<UINT> from = b.name;
        bool inclusive = b.inclusive;
        if (Compare(from, job.root) < 0) {
            from = job.root;
            inclusive = true;
        }
        if (inclusive) {
            BindingList list(1);
            if (QueryOne(agent, SNMP_PDU_GET, from, list) == SNMP_ERRORSTATUS_NOERROR &&
                list[0].value.asnType != ASN_NULL) {
                b.newName = from;
                if (!Keep(b, list[0].value))
                    b.error = SNMP_ERR_GENERR;
                continue;
            }
        }
        BindingList list(1);
        const AsnInteger32 es = QueryOne(agent, SNMP_PDU_GETNEXT, from, list);
        if (es == SNMP_ERRORSTATUS_NOSUCHNAME)
            continue; // nothing here: net-snmp goes on with the next subtree
        if (es != SNMP_ERRORSTATUS_NOERROR) {
            b.error = ReadError(es, job.v1);
            continue;
        }
        // Only a name greater than the request and inside this subtree moves
        // the walk on; anything else (the end of a recorder's variables, the
        // session list) ends this subtree, so a walk ends cleanly.
        std::vector<UINT> next(list[0].name.ids, list[0].name.ids + list[0].name.idLength);
        if (next.empty() || Compare(next, from) <= 0 || !IsUnder(job.root, next))
            continue;
        b.newName = std::move(next);
        if (!Keep(b, list[0].value))
            b.error = SNMP_ERR_GENERR;
    }
}

// The whole SET in one query: the agent checks every binding before it sets
// the first, so that a SET that fails changes nothing.
void RunSet(AgentLibrary& agent, QueryPool& pool, Job& job)
{
    if (pool.Stopping())
        return;
    std::vector<Binding>& reqs = job.bindings;
    BindingList list(reqs.size());
    if (!list.Ok()) {
        reqs.front().error = SNMP_ERR_GENERR;
        return;
    }
    for (std::size_t k = 0; k < reqs.size(); ++k) {
        const Binding& b = reqs[k];
        SnmpVarBind& vb = list[k];
        if (!SetName(vb, b.name)) {
            reqs.front().error = SNMP_ERR_GENERR;
            return;
        }
        if (b.type == ASN_INTEGER) {
            vb.value.asnType = ASN_INTEGER;
            vb.value.asnValue.number = static_cast<AsnInteger32>(b.integer);
        } else if (b.type == ASN_OCTET_STR) {
            vb.value.asnType = ASN_OCTETSTRING;
            // borrowed, not dynamic
            vb.value.asnValue.string.stream = const_cast<BYTE*>(b.bytes.data());
            vb.value.asnValue.string.length = static_cast<UINT>(b.bytes.size());
            vb.value.asnValue.string.dynamic = FALSE;
        }
    }
    AsnInteger32 es = 0, ei = 0;
    agent.query(SNMP_PDU_SET, list.Get(), &es, &ei);
    if (es != SNMP_ERRORSTATUS_NOERROR)
        reqs[(ei >= 1 && std::size_t(ei) <= reqs.size()) ? std::size_t(ei - 1) : 0].error = SetError(es, job.v1);
}

// On the loop, before a GETNEXT answer goes to net-snmp: an answer the
// manager may not see is looked past here, as the next query from behind
// the hidden part of the tree. Left to net-snmp, a GETBULK repetition
// outside the view is moved along the other bindings' repetitions, and a
// request never ends. True when some binding needs another query.
bool LookPastHidden(netsnmp_pdu* pdu, Job& job)
{
    if (!pdu)
        return false;
    bool again = false;
    for (Binding& b : job.bindings) {
        if (b.newName.empty() || !b.hasValue || b.error != SNMP_ERR_NOERROR)
            continue;
        std::vector<oid> name = ToOid(b.newName);
        std::size_t len = name.size();
        if (in_a_view(name.data(), &len, pdu, b.valueType) == VACM_SUCCESS)
            continue;
        // The shortest hidden subtree that holds the answer is passed whole;
        // without one, the walk goes on right behind the answer.
        std::size_t hidden = 0;
        for (std::size_t n = 1; n <= name.size() && !hidden; ++n)
            if (netsnmp_acm_check_subtree(pdu, name.data(), n) == VACM_NOTINVIEW)
                hidden = n;
        Binding next;
        next.request = b.request;
        next.name = std::move(b.newName);
        if (hidden && hidden <= job.root.size()) {
            next.open = false; // nothing of this subtree is in view
        } else if (hidden && next.name[hidden - 1] < 0xFFFFFFFFu) {
            next.name.resize(hidden);
            ++next.name.back();
            next.inclusive = true;
        }
        again = again || next.open;
        b = std::move(next);
    }
    return again;
}

// On the loop: the outcome into net-snmp's requests.
void Apply(netsnmp_agent_request_info* reqinfo, const Job& job)
{
    // net-snmp marked the bindings of a delegated GET "no such instance"
    // when it handed them over. A failed binding and the ones behind it
    // (never asked) go back to NULL, so that a v1 manager sees the failure
    // itself, not a noSuchName.
    bool failed = false;
    for (const Binding& b : job.bindings) {
        if (b.error != SNMP_ERR_NOERROR && b.error != SNMP_NOSUCHOBJECT)
            failed = true;
        if (job.mode == MODE_GET && failed && !b.hasValue)
            snmp_set_var_typed_value(b.request->requestvb, ASN_NULL, nullptr, 0);
        netsnmp_variable_list* var = b.request->requestvb;
        int error = b.error;
        if (!b.newName.empty()) {
            const std::vector<oid> name = ToOid(b.newName);
            if (snmp_set_var_objid(var, name.data(), name.size()) != 0)
                error = SNMP_ERR_GENERR;
        }
        if (b.hasValue && error == SNMP_ERR_NOERROR) {
            const int r = b.valueType == ASN_INTEGER
                              ? snmp_set_var_typed_integer(var, ASN_INTEGER, b.valueInteger)
                              : snmp_set_var_typed_value(var, ASN_OCTET_STR, b.valueBytes.data(), b.valueBytes.size());
            if (r != 0)
                error = SNMP_ERR_GENERR;
        }
        if (error != SNMP_ERR_NOERROR) {
            if (error != SNMP_NOSUCHOBJECT && (job.mode == MODE_GETNEXT || job.mode == MODE_GETBULK))
                snmp_set_var_typed_value(var, ASN_NULL, nullptr, 0);
            netsnmp_set_request_error(reqinfo, b.request, error);
        }
    }
}

bool IsOurs(const netsnmp_handler_registration* reg, const SubtreeHandlers* self);

void MarkDelegated(const Job& job, int delegated)
{
    for (const Binding& b : job.bindings)
        b.request->delegated = delegated;
}

using Run = void (*)(AgentLibrary&, QueryPool&, Job&);

// The job's query on a pool thread, its outcome into net-snmp on the loop.
void Forward(AgentLibrary& agent, QueryPool& pool, Run run, std::shared_ptr<Job> job, netsnmp_delegated_cache* cache)
{
    pool.Submit([&agent, &pool, job, run] { run(agent, pool, *job); },
                [&agent, &pool, job, cache, run](bool live) {
                    // net-snmp may have given the request up meanwhile
                    // (its manager's session closed): then nothing is left
                    // to answer.
                    netsnmp_delegated_cache* c = live ? netsnmp_handler_check_cache(cache) : nullptr;
                    if (c) {
                        const bool next = job->mode == MODE_GETNEXT || job->mode == MODE_GETBULK;
                        if (next && c->reqinfo->asp && LookPastHidden(c->reqinfo->asp->pdu, *job)) {
                            Forward(agent, pool, run, job, cache);
                            return;
                        }
                        Apply(c->reqinfo, *job);
                        // A GETBULK round is a GETNEXT of each binding;
                        // net-snmp's bulk helper would move the repetitions
                        // on before a delegated answer is there, so this
                        // handler does that step itself once the answers
                        // are in.
                        if (job->mode == MODE_GETBULK)
                            netsnmp_bulk_to_next_fix_requests(c->requests);
                        MarkDelegated(*job, REQUEST_IS_NOT_DELEGATED);
                    }
                    netsnmp_free_delegated_cache(cache);
                });
}

// The requests a job takes. net-snmp hands each subtree's bindings to that
// subtree's handler; a SET is checked whole, so the first of these handlers
// that is called takes the bindings of every subtree this service serves, in
// the order of the PDU (the later calls find them taken).
std::vector<netsnmp_request_info*> Taken(const SubtreeHandlers* self, netsnmp_agent_request_info* reqinfo,
                                         netsnmp_request_info* requests)
{
    std::vector<netsnmp_request_info*> taken;
    auto take = [&](netsnmp_request_info* list) {
        for (netsnmp_request_info* r = list; r; r = r->next)
            if (!r->processed && !r->delegated)
                taken.push_back(r);
    };
    netsnmp_agent_session* asp = reqinfo->asp;
    if (reqinfo->mode != MODE_SET_ACTION || !asp || !asp->treecache) {
        take(requests);
        return taken;
    }
    for (int i = 0; i <= asp->treecache_num; ++i) {
        const netsnmp_subtree* tree = asp->treecache[i].subtree;
        if (tree && IsOurs(tree->reginfo, self))
            take(asp->treecache[i].requests_begin);
    }
    std::sort(taken.begin(), taken.end(),
              [](const netsnmp_request_info* a, const netsnmp_request_info* b) { return a->index < b->index; });
    return taken;
}

std::shared_ptr<Job> Snapshot(const SubtreeHandlers* self, netsnmp_handler_registration* reg,
                              netsnmp_agent_request_info* reqinfo, netsnmp_request_info* requests)
{
    auto job = std::make_shared<Job>();
    job->mode = reqinfo->mode;
    job->v1 = IsV1(reqinfo);
    job->root = FromOid(reg->rootoid, reg->rootoid_len);
    for (netsnmp_request_info* r : Taken(self, reqinfo, requests)) {
        netsnmp_variable_list* var = r->requestvb;
        Binding b;
        b.request = r;
        b.name = FromOid(var->name, var->name_length);
        b.inclusive = r->inclusive != 0;
        if (job->mode == MODE_SET_ACTION) {
            if (var->type == ASN_INTEGER && var->val.integer) {
                b.type = ASN_INTEGER;
                b.integer = *var->val.integer;
            } else if (var->type == ASN_OCTET_STR) {
                b.type = ASN_OCTET_STR;
                b.bytes.assign(var->val.string, var->val.string + var->val_len);
            }
        }
        job->bindings.push_back(std::move(b));
    }
    return job;
}

int Handle(netsnmp_mib_handler* handler, netsnmp_handler_registration* reg, netsnmp_agent_request_info* reqinfo,
           netsnmp_request_info* requests)
{
    auto* self = static_cast<SubtreeHandlers*>(handler->myvoid);
    AgentLibrary& agent = self->Agent();
    QueryPool& pool = self->Pool();
    if (!agent.query)
        return SNMP_ERR_GENERR;
    Run run = nullptr;
    switch (reqinfo->mode) {
    case MODE_GET:
        run = RunGet;
        break;
    case MODE_GETNEXT:
    case MODE_GETBULK:
        run = RunGetNext;
        break;
    case MODE_SET_ACTION:
        run = RunSet;
        break;
    default:
        // RESERVE1/2, COMMIT, FREE, UNDO: the agent applies a SET in one step.
        return SNMP_ERR_NOERROR;
    }
    std::shared_ptr<Job> job = Snapshot(self, reg, reqinfo, requests);
    if (job->bindings.empty())
        return SNMP_ERR_NOERROR;
    netsnmp_delegated_cache* cache = netsnmp_create_delegated_cache(handler, reg, reqinfo, requests, nullptr);
    if (!cache)
        return SNMP_ERR_GENERR;
    MarkDelegated(*job, REQUEST_IS_DELEGATED);
    Forward(agent, pool, run, std::move(job), cache);
    return SNMP_ERR_NOERROR;
}

bool IsOurs(const netsnmp_handler_registration* reg, const SubtreeHandlers* self)
{
    return reg && reg->handler && reg->handler->access_method == Handle && reg->handler->myvoid == self;
}

} // namespace

SubtreeHandlers::~SubtreeHandlers() { Unregister(); }

bool SubtreeHandlers::Register(std::string& error)
{
    for (const std::vector<UINT>& view : agent.Views()) {
        std::vector<oid> root(view.begin(), view.end());
        std::string name = "twsnmp";
        for (UINT id : view)
            name += "." + std::to_string(id);
        netsnmp_handler_registration* reg = netsnmp_create_handler_registration(
            name.c_str(), Handle, root.data(), root.size(), HANDLER_CAN_RWRITE | HANDLER_CAN_GETBULK);
        if (!reg) {
            error = "cannot create the handler of " + name;
            return false;
        }
        reg->handler->myvoid = this;
        if (netsnmp_register_handler(reg) != MIB_REGISTERED_OK) {
            error = "cannot register " + name;
            return false;
        }
        registrations.push_back(reg);
    }
    return true;
}

void SubtreeHandlers::Unregister()
{
    for (netsnmp_handler_registration* reg : registrations)
        netsnmp_unregister_handler(reg);
    registrations.clear();
}
