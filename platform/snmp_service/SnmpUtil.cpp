/*
 * Memory, object identifier and variable binding helpers with C linkage. Everything the copy and
 * free functions handle goes through the three SnmpUtilMem functions, which keep one count of live
 * blocks, so memory given to a free function here must come from them as well. The free functions
 * nest: a list frees its bindings, a binding its name and value.
 */
#include "snmputil/SnmpExtensionApi.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<long> g_live{0};
}

extern "C" {

void* SnmpUtilMemAlloc(size_t bytes)
{
    // Zero bytes still get a real block, so nullptr means only that memory ran out.
    void* p = std::calloc(1, bytes ? bytes : 1);
    if (p)
        g_live.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void* SnmpUtilMemReAlloc(void* p, size_t bytes)
{
    if (!p)
        return SnmpUtilMemAlloc(bytes);
    // The count stays as it is: one block replaces another, and on failure the old one is still
    // live.
    return std::realloc(p, bytes ? bytes : 1);
}

void SnmpUtilMemFree(void* p)
{
    if (!p)
        return;
    g_live.fetch_sub(1, std::memory_order_relaxed);
    std::free(p);
}

long SnmpUtilLiveAllocations(void) { return g_live.load(std::memory_order_relaxed); }

BOOL SnmpUtilOidCpy(AsnObjectIdentifier* dst, const AsnObjectIdentifier* src)
{
    if (!dst)
        return FALSE;
    // The previous ids are overwritten, not freed, so dst must not own a block on entry. Clearing
    // first leaves a valid empty identifier if the allocation fails.
    dst->idLength = 0;
    dst->ids = nullptr;
    if (!src || src->idLength == 0)
        return TRUE;
    auto* ids = static_cast<UINT*>(SnmpUtilMemAlloc(sizeof(UINT) * src->idLength));
    if (!ids)
        return FALSE;
    std::memcpy(ids, src->ids, sizeof(UINT) * src->idLength);
    dst->ids = ids;
    dst->idLength = src->idLength;
    return TRUE;
}

BOOL SnmpUtilOidAppend(AsnObjectIdentifier* dst, const AsnObjectIdentifier* src)
{
    if (!dst)
        return FALSE;
    if (!src || src->idLength == 0)
        return TRUE;
    const size_t total = size_t(dst->idLength) + src->idLength;
    auto* ids = static_cast<UINT*>(SnmpUtilMemReAlloc(dst->ids, sizeof(UINT) * total));
    // On failure dst still has its old block and length.
    if (!ids)
        return FALSE;
    std::memcpy(ids + dst->idLength, src->ids, sizeof(UINT) * src->idLength);
    dst->ids = ids;
    dst->idLength = static_cast<UINT>(total);
    return TRUE;
}

void SnmpUtilOidFree(AsnObjectIdentifier* oid)
{
    if (!oid)
        return;
    SnmpUtilMemFree(oid->ids);
    oid->ids = nullptr;
    oid->idLength = 0;
}

int SnmpUtilOidNCmp(const AsnObjectIdentifier* a, const AsnObjectIdentifier* b, UINT n)
{
    const UINT la = a->idLength < n ? a->idLength : n;
    const UINT lb = b->idLength < n ? b->idLength : n;
    const UINT common = la < lb ? la : lb;
    for (UINT i = 0; i < common; ++i) {
        if (a->ids[i] != b->ids[i])
            return a->ids[i] < b->ids[i] ? -1 : 1;
    }
    if (la == lb)
        return 0;
    return la < lb ? -1 : 1;
}

int SnmpUtilOidCmp(const AsnObjectIdentifier* a, const AsnObjectIdentifier* b)
{
    // The larger length caps neither identifier, which makes this a full comparison.
    const UINT n = a->idLength > b->idLength ? a->idLength : b->idLength;
    return SnmpUtilOidNCmp(a, b, n);
}

void SnmpUtilAsnAnyFree(AsnAny* value)
{
    if (!value)
        return;
    if (value->asnType == ASN_OCTETSTRING) {
        // A stream not marked dynamic is not owned by the value and is left alone.
        if (value->asnValue.string.dynamic)
            SnmpUtilMemFree(value->asnValue.string.stream);
    } else if (value->asnType == ASN_OBJECTIDENTIFIER) {
        SnmpUtilOidFree(&value->asnValue.object);
    }
    // Leaves a null value without pointers, so freeing it again does nothing.
    std::memset(value, 0, sizeof(*value));
    value->asnType = ASN_NULL;
}

void SnmpUtilVarBindFree(SnmpVarBind* binding)
{
    if (!binding)
        return;
    SnmpUtilOidFree(&binding->name);
    SnmpUtilAsnAnyFree(&binding->value);
}

void SnmpUtilVarBindListFree(SnmpVarBindList* list)
{
    if (!list)
        return;
    for (UINT i = 0; i < list->len; ++i)
        SnmpUtilVarBindFree(&list->list[i]);
    SnmpUtilMemFree(list->list);
    list->list = nullptr;
    list->len = 0;
}

} // extern "C"
