#pragma once
// The SNMP world of a window test: it waits handling the window's events,
// since the window answers the requests on the test's own thread.
#include "common/SnmpWorld.h"
#include "common/TempDir.h"

#include <memory>

namespace testsupport {

std::unique_ptr<testsupport::SnmpWorld> MakeWindowSnmpWorld(const testsupport::TempDir& dir);

} // namespace testsupport
