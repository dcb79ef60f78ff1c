/*
 * Gives the engine the one SNMP thread instance in both roles, thread and trap sink.
 */
#include "ProgramSnmpLink.h"

#include "snmp_link/SnmpProcessingThread.h"

EngineLifetime::Collaborators ProgramEngineCollaborators()
{
    EngineLifetime::Collaborators c;
    CSnmpProcessingThread& link = CSnmpProcessingThread::GetInstance();
    c.snmpThread = &link;
    c.snmpTrapSink = &link;
    return c;
}
