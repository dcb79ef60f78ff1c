#pragma once
// IP reception parameters of an IP port: their check, and what a change of
// them does to the port's data source.
#include <vorez/VzResult.h>
#include <vorez/VzTsIpPars.h>

namespace vzsim {

struct Port;

// VOREZ_E_INVALID_PORT, VOREZ_E_INVALID_IP_ADDR, VOREZ_E_INVALID_PROTOCOL or OK.
VzResult CheckIpPars(const VzTsIpPars& pars);
// Applies p.ip (already checked) to the port's source. m held.
VzResult IpParsChanged(Port& p);

} // namespace vzsim
