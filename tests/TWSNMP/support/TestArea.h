#pragma once
// Helpers for tests of the shared-memory protocol.
#include "common/FakeClock.h"
#include "common/Files.h"
#include "common/TempDir.h"
#include "twsnmp/SnmpProtocol.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace testsupport {

// A private 1 MiB area in ordinary memory (no name, nothing shared).
struct LocalArea {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(SNMP_AREA_SIZE / 8, 0);
    void* Data() { return words.data(); }
    SnmpRingHeader* Header() { return static_cast<SnmpRingHeader*>(Data()); }
    TWSNMP_COMBufferHeaderLine* Main() { return static_cast<TWSNMP_COMBufferHeaderLine*>(Data()); }
};

// A folder of shared areas for this test only: TWSNMP_SHM_DIR names it (not
// yet made, as for a first start of the service) while the object lives,
// and it goes with everything in it.
class PrivateAreaFolder {
public:
    PrivateAreaFolder();
    ~PrivateAreaFolder();
    PrivateAreaFolder(const PrivateAreaFolder&) = delete;
    PrivateAreaFolder& operator=(const PrivateAreaFolder&) = delete;
    std::string Path() const { return dir.file("shm"); }

private:
    TempDir dir{"kelvra-shm"};
};

} // namespace testsupport
