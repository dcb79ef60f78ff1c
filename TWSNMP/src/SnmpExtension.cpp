// The library's exported entry points.
#include "twsnmp/SnmpExtension.h"

#include "Agent.h"

extern "C" {

BOOL TwsnmpProcessAttach(const char* hostImage) { return CAgent::Instance().Attach(hostImage) ? TRUE : FALSE; }

void TwsnmpProcessDetach(void) { CAgent::Instance().Detach(); }

// The first argument, the service's time reference, is not used. The trap event is handed out
// here, so InitEx has no such parameter.
BOOL SnmpExtensionInit(DWORD, HANDLE* trapEvent, AsnObjectIdentifier* supportedView)
{
    return CAgent::Instance().Init(trapEvent, supportedView);
}

BOOL SnmpExtensionInitEx(AsnObjectIdentifier* supportedView) { return CAgent::Instance().InitEx(supportedView); }

// The result is TRUE even for a failed request: failures show in errorStatus, with errorIndex
// counting the bindings from 1.
BOOL SnmpExtensionQuery(BYTE requestType, SnmpVarBindList* bindings, AsnInteger32* errorStatus,
                        AsnInteger32* errorIndex)
{
    return CAgent::Instance().Query(requestType, bindings, errorStatus, errorIndex);
}

// The service calls this once the trap event is signalled, and again for as long as it returns
// TRUE.
BOOL SnmpExtensionTrap(AsnObjectIdentifier* enterprise, AsnInteger32* genericTrap, AsnInteger32* specificTrap,
                       AsnTimeticks* timeStamp, SnmpVarBindList* bindings)
{
    return CAgent::Instance().Trap(enterprise, genericTrap, specificTrap, timeStamp, bindings);
}

} // extern "C"
