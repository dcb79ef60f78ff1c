/*
 * Receiver for the IP input: it attaches to the selected port and hands IP parameters to the
 * channel, raising an alarm when they are refused.
 */
#include "engine/IpTsReceiver.h"

#include <vorez/VzTsIpPars.h>

CIpTsReceiver::CIpTsReceiver(ReceiverContext& context)
    : CReceiver("IP", RX_TYPE_IP, context)
{
}

bool CIpTsReceiver::Init()
{
    return AttachToSelectedPort();
}

bool CIpTsReceiver::SetIpParameters(const VzTsIpPars& parameters, VzResult& result)
{
    // The caller gets the channel's own result code in both cases, besides the bool.
    result = channel.SetIpPars(parameters);
    if (result != VOREZ_OK) {
        Alarm(true, RxFormat("Error: failed to set IP parameters (%s)", VzResultName(result)));
        return false;
    }
    return true;
}
