#pragma once
// net-snmp's agent headers in the order they need.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

// In libnetsnmpmibs, without an installed header.
extern "C" {
void init_vacm_vars(void);
void init_usmUser(void);
}
