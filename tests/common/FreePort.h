#pragma once
// Loopback ports for tests that start servers on their own port.
#include <cstdint>

namespace testsupport {

// A UDP port on 127.0.0.1 that was free a moment ago.
std::uint16_t FreeUdpPort();

// The first of count UDP ports, step apart, that were all free a moment ago.
std::uint16_t FreeUdpPorts(int count, int step);

} // namespace testsupport
