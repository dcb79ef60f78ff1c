#pragma once
// net-snmp's agent headers in the order they need.
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

// In libnetsnmpmibs and libnetsnmpagent, without an installed header.
extern "C" {
void init_vacm_vars(void);
void init_usmUser(void);
int in_a_view(oid* name, size_t* namelen, netsnmp_pdu* pdu, int type);
int netsnmp_acm_check_subtree(netsnmp_pdu* pdu, oid* name, size_t namelen);
}
