#include "IpSource.h"

#include "SimRegistry.h"

namespace vzsim {
namespace {

bool BadAddress(const uint8_t a[4])
{
    const bool zero = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0;
    return zero || a[0] >= 240;   // unspecified, reserved or broadcast
}

bool BadFilter(const uint8_t a[4])
{
    const bool zero = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] == 0;
    return !zero && (a[0] == 0 || a[0] >= 224);   // a sender is a unicast host
}

} // namespace

VzResult CheckIpPars(const VzTsIpPars& p)
{
    if (p.protocol < VZ_IP_PROTO_UDP || p.protocol > VZ_IP_PROTO_AUTO) return VOREZ_E_INVALID_PROTOCOL;
    if (p.fecMode != VZ_IP_FEC_OFF && p.fecMode != VZ_IP_FEC_ON) return VOREZ_E_INVALID_PROTOCOL;
    if (p.mode != VZ_IP_MODE_SINGLE && p.mode != VZ_IP_MODE_DUAL) return VOREZ_E_INVALID_PROTOCOL;
    if (BadAddress(p.ip) || BadFilter(p.srcIp)) return VOREZ_E_INVALID_IP_ADDR;
    const int fecSpan = p.fecMode == VZ_IP_FEC_ON ? 4 : 0;
    if (p.port == 0 || p.port + fecSpan > 65535) return VOREZ_E_INVALID_PORT;
    if (p.mode == VZ_IP_MODE_DUAL) {
        if (BadAddress(p.ip2) || BadFilter(p.srcIp2)) return VOREZ_E_INVALID_IP_ADDR;
        if (p.port2 == 0 || p.port2 + fecSpan > 65535) return VOREZ_E_INVALID_PORT;
    }
    return VOREZ_OK;
}

VzResult IpParsChanged(Port&)
{
    // Without network reception the port goes on generating its stream.
    return VOREZ_OK;
}

} // namespace vzsim
