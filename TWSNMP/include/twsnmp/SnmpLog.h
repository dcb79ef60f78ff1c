#pragma once
// The agent's diagnostic log. It writes only inside the SNMP service host and
// only when a diagnostic directory is configured (TWSNMP_DEBUG_DIR); in every
// other process LogMessage does nothing.
#include "twsnmp/TwsnmpExport.h"

#include <string_view>

constexpr int SNMP_LOG_NONE = 1240;
constexpr int SNMP_LOG_INFO = 1241;
constexpr int SNMP_LOG_WARN = 1242;
constexpr int SNMP_LOG_ALARM = 1243;

namespace SnmpLog {

TWSNMP_API bool IsLogEnabled();
TWSNMP_API void LogMessage(std::string_view text, int level);

} // namespace SnmpLog
