/*
 * Receives a transport stream from a network port: after Init, SetIpParameters names the source,
 * and CTsReceiver::Read reaches the library through the ReadUnits here.
 */
#include "engine/receivers/IpTsReceiver.h"

#include "engine/threads/TempString.h"

#include <vorez/VzTsIpPars.h>

CIpTsReceiver::CIpTsReceiver(ReceiverContext& context) : CReceiver("IP", RX_TYPE_IP, context) {}

bool CIpTsReceiver::Init() { return AttachToSelectedPort(); }

bool CIpTsReceiver::SetIpParameters(const VzTsIpPars& parameters, VzResult& result)
{
    result = channel.SetIpPars(parameters);
    if (result != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set IP parameters (%s)", VzResultName(result)).str());
        return false;
    }
    return true;
}

VzResult CIpTsReceiver::ReadUnits(void* buffer, int& length, int space)
{
    // The base class passes only what was already waiting; asking for the whole space leaves room
    // for later arrivals.
    length = space;
    return channel.ReadAvailable(buffer, length, kReadUnit, kGatherMs);
}
