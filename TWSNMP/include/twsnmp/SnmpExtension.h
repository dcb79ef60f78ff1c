/*
 * Declares the C-linkage functions through which a host drives the agent. The host attaches it
 * first, then initialises it for the first subtree and the trap event, asks for the further
 * subtrees, and after that sends queries and collects traps until it detaches.
 */
#pragma once
// The entry points the SNMP service host calls (see snmputil/SnmpExtensionApi.h).
#include "snmputil/SnmpExtensionApi.h"

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) BOOL TwsnmpProcessAttach(const char* hostImage);
__attribute__((visibility("default"))) void TwsnmpProcessDetach(void);
__attribute__((visibility("default"))) BOOL SnmpExtensionInit(DWORD uptimeReference, HANDLE* trapEvent,
                                                              AsnObjectIdentifier* supportedView);
// Called after SnmpExtensionInit and repeated: each TRUE hands over one more subtree, and FALSE
// ends the list.
__attribute__((visibility("default"))) BOOL SnmpExtensionInitEx(AsnObjectIdentifier* supportedView);
__attribute__((visibility("default"))) BOOL SnmpExtensionQuery(BYTE requestType, SnmpVarBindList* bindings,
                                                               AsnInteger32* errorStatus, AsnInteger32* errorIndex);
__attribute__((visibility("default"))) BOOL SnmpExtensionTrap(AsnObjectIdentifier* enterprise,
                                                              AsnInteger32* genericTrap, AsnInteger32* specificTrap,
                                                              AsnTimeticks* timeStamp, SnmpVarBindList* bindings);

#ifdef __cplusplus
}
#endif
