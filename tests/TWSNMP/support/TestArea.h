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

// A private 1 MiB area in ordinary memory (no name, nothing shared).
struct LocalArea {
    std::vector<std::uint64_t> words = std::vector<std::uint64_t>(SNMP_AREA_SIZE / 8, 0);
    void* Data() { return words.data(); }
    SnmpRingHeader* Header() { return static_cast<SnmpRingHeader*>(Data()); }
    TWSNMP_COMBufferHeaderLine* Main() { return static_cast<TWSNMP_COMBufferHeaderLine*>(Data()); }
};

// A shared-memory name prefix for this test process only; set in the
// environment, and every area under it removed by Cleanup.
std::string UsePrivatePrefix();
void RemoveAreas();

using testsupport::FakeClock;
using testsupport::ReadFile;
using testsupport::TempDir;
