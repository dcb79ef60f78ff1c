#pragma once
/* The calling convention between the SNMP service host and an extension
 * agent: the agent's entry points, the value types they exchange and the
 * helpers (libsnmputil) that both sides use to allocate and free them.
 * Memory that crosses the boundary is always allocated with SnmpUtilMemAlloc
 * and freed with SnmpUtilMemFree, by whichever side the comments name. */
#include <stddef.h>
#include <cstdint>

#ifdef __cplusplus
extern "C" {
#endif

#define SNMPUTIL_API __attribute__((visibility("default")))

typedef int BOOL;
typedef std::uint32_t UINT;
typedef std::uint32_t DWORD;
typedef std::uint8_t BYTE;
typedef std::int32_t AsnInteger32;
typedef std::int32_t AsnInteger;
typedef std::uint32_t AsnTimeticks;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

/* ASN.1 value types */
#define ASN_INTEGER 0x02
#define ASN_OCTETSTRING 0x04
#define ASN_NULL 0x05
#define ASN_OBJECTIDENTIFIER 0x06

/* Request types handed to SnmpExtensionQuery */
#define SNMP_PDU_GET 0xA0
#define SNMP_PDU_GETNEXT 0xA1
#define SNMP_PDU_SET 0xA3

/* Error statuses returned by SnmpExtensionQuery */
#define SNMP_ERRORSTATUS_NOERROR 0
#define SNMP_ERRORSTATUS_TOOBIG 1
#define SNMP_ERRORSTATUS_NOSUCHNAME 2
#define SNMP_ERRORSTATUS_BADVALUE 3
#define SNMP_ERRORSTATUS_READONLY 4
#define SNMP_ERRORSTATUS_GENERR 5
#define SNMP_ERRORSTATUS_RESOURCEUNAVAILABLE 13

#define SNMP_GENERICTRAP_ENTERSPECIFIC 6

typedef struct AsnObjectIdentifier {
    UINT idLength;
    UINT* ids;
} AsnObjectIdentifier;

typedef struct AsnOctetString {
    BYTE* stream;
    UINT length;
    BOOL dynamic; /* stream was allocated with SnmpUtilMemAlloc and belongs to the value */
} AsnOctetString;

typedef struct AsnAny {
    BYTE asnType;
    union {
        AsnInteger32 number;
        AsnOctetString string;
        AsnObjectIdentifier object;
    } asnValue;
} AsnAny;

typedef AsnObjectIdentifier AsnObjectName;

typedef struct SnmpVarBind {
    AsnObjectName name;
    AsnAny value;
} SnmpVarBind;

typedef struct SnmpVarBindList {
    SnmpVarBind* list;
    UINT len;
} SnmpVarBindList;

/* A trap event handed out by SnmpExtensionInit points to one of these: the
 * descriptor becomes readable when the agent has traps to send; the host
 * reads it (8 bytes) to reset it. */
typedef struct SnmpEventObject {
    int fd;
} SnmpEventObject;

/* Entry points of an extension agent.
 * SnmpExtensionTrap: the enterprise identifier stays the agent's (the host
 * copies it and never frees it); the binding list belongs to the host, which
 * frees it with SnmpUtilVarBindListFree after sending. */
typedef BOOL (*PFNSNMPEXTENSIONINIT)(DWORD uptimeReference, HANDLE* trapEvent, AsnObjectIdentifier* supportedView);
typedef BOOL (*PFNSNMPEXTENSIONINITEX)(AsnObjectIdentifier* supportedView);
typedef BOOL (*PFNSNMPEXTENSIONQUERY)(BYTE requestType, SnmpVarBindList* bindings, AsnInteger32* errorStatus,
                                      AsnInteger32* errorIndex);
typedef BOOL (*PFNSNMPEXTENSIONTRAP)(AsnObjectIdentifier* enterprise, AsnInteger32* genericTrap,
                                     AsnInteger32* specificTrap, AsnTimeticks* timeStamp, SnmpVarBindList* bindings);
/* Load-time set-up and unload of the agent inside its host (the host passes
 * the name under which it runs); a process that only links the library calls
 * neither. */
typedef BOOL (*PFNTWSNMPPROCESSATTACH)(const char* hostImage);
typedef void (*PFNTWSNMPPROCESSDETACH)(void);

/* Helpers */
SNMPUTIL_API void* SnmpUtilMemAlloc(size_t bytes); /* zero-filled */
SNMPUTIL_API void* SnmpUtilMemReAlloc(void* p, size_t bytes);
SNMPUTIL_API void SnmpUtilMemFree(void* p);
/* Deep copy; FALSE (dst empty) when memory runs out. */
SNMPUTIL_API BOOL SnmpUtilOidCpy(AsnObjectIdentifier* dst, const AsnObjectIdentifier* src);
/* Appends src's sub-identifiers to dst. */
SNMPUTIL_API BOOL SnmpUtilOidAppend(AsnObjectIdentifier* dst, const AsnObjectIdentifier* src);
SNMPUTIL_API void SnmpUtilOidFree(AsnObjectIdentifier* oid);
/* <0, 0, >0 in lexicographic order; a prefix sorts first. */
SNMPUTIL_API int SnmpUtilOidCmp(const AsnObjectIdentifier* a, const AsnObjectIdentifier* b);
/* Compares the first n sub-identifiers at most. */
SNMPUTIL_API int SnmpUtilOidNCmp(const AsnObjectIdentifier* a, const AsnObjectIdentifier* b, UINT n);
SNMPUTIL_API void SnmpUtilAsnAnyFree(AsnAny* value);
SNMPUTIL_API void SnmpUtilVarBindFree(SnmpVarBind* binding);
SNMPUTIL_API void SnmpUtilVarBindListFree(SnmpVarBindList* list);
/* Live allocations of SnmpUtilMemAlloc not yet freed (diagnostics, tests). */
SNMPUTIL_API long SnmpUtilLiveAllocations(void);

#ifdef __cplusplus
}
#endif
