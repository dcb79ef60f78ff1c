#include "support/TestArea.h"

#include "os/SharedMemory.h"
#include "twsnmp/SnmpArea.h"

#include <cstdlib>
#include <unistd.h>

std::string UsePrivatePrefix()
{
    const std::string prefix = "/TWu" + std::to_string(getpid()) + "_";
    setenv("TWSNMP_SHM_PREFIX", prefix.c_str(), 1);
    return prefix;
}

void RemoveAreas()
{
    os::SharedMemory::Unlink(SnmpArea::MainAreaName());
    for (unsigned s = 0; s < SNMP_MAX_SESSIONS; ++s) {
        os::SharedMemory::Unlink(SnmpArea::InAreaName(s));
        os::SharedMemory::Unlink(SnmpArea::OutAreaName(s));
    }
}
