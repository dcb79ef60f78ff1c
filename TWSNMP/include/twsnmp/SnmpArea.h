#pragma once
// Names and opening of the shared areas, and the locked write into the main
// ring that keeps several recorder instances from interleaving.
//
// The names are "/TW1.3.6.1.4.1", "/TW_IN1.3.6.1.4.1.47251.<s>" and
// "/TW_OUT1.3.6.1.4.1.47251.<s>". The environment variable TWSNMP_SHM_PREFIX
// replaces the leading "/TW" (it must begin with "/" and hold no other "/"),
// so that separate installations or tests do not meet.
#include "os/SharedMemory.h"
#include "twsnmp/SnmpProtocol.h"
#include "twsnmp/SnmpRing.h"
#include "twsnmp/TwsnmpExport.h"

#include <string>

namespace SnmpArea {

TWSNMP_API std::string Prefix();
TWSNMP_API std::string MainAreaName();
TWSNMP_API std::string InAreaName(unsigned session);
TWSNMP_API std::string OutAreaName(unsigned session);

// Opens an existing area of 1 MiB (never creates one). Returns 0 or errno.
TWSNMP_API int OpenExisting(os::SharedMemory& area, const std::string& name);

// The main header of a mapped main area.
inline TWSNMP_COMBufferHeaderLine* Header(os::SharedMemory& main)
{
    return static_cast<TWSNMP_COMBufferHeaderLine*>(main.Data());
}

// Writes one record into the main ring under the writers' lock.
TWSNMP_API SnmpRing::RingResult WriteMainRing(os::SharedMemory& main, const SnmpLinkRecord& record);

} // namespace SnmpArea
