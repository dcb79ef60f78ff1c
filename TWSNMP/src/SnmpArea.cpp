#include "twsnmp/SnmpArea.h"

#include <cstdlib>

namespace SnmpArea {

std::string Prefix()
{
    const char* p = std::getenv("TWSNMP_SHM_PREFIX");
    if (p && p[0] == '/' && std::string_view(p + 1).find('/') == std::string_view::npos)
        return p;
    return "/TW";
}

std::string MainAreaName() { return Prefix() + "1.3.6.1.4.1"; }
std::string InAreaName(unsigned session) { return Prefix() + "_IN1.3.6.1.4.1.47251." + std::to_string(session); }
std::string OutAreaName(unsigned session) { return Prefix() + "_OUT1.3.6.1.4.1.47251." + std::to_string(session); }

int OpenExisting(os::SharedMemory& area, const std::string& name)
{
    return area.Open(name, SNMP_AREA_SIZE, os::ShmMode::OpenExisting);
}

SnmpRing::RingResult WriteMainRing(os::SharedMemory& main, const SnmpLinkRecord& record)
{
    if (!main.IsOpen())
        return SnmpRing::RingResult::Corrupt;
    os::SharedMemoryLock lock(main);
    return SnmpRing::Write(main.Data(), record);
}

} // namespace SnmpArea
