#pragma once
// A small fixed table of variables under 1.3.6.1.4.1.47251.<id>.<instance>,
// answered the way the recorder answers: GET, GETNEXT in table order (the end
// of the table answers with the bare id and instance), SET of INTEGER and
// OCTET STRING variables and the SET's check (the SET's answer, nothing
// changed).
#include "twsnmp/SnmpProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

struct FakeVariable {
    std::vector<std::uint8_t> path; // below id.instance
    std::uint8_t asnType;           // SNMP_ASN_INTEGER or SNMP_ASN_OCTETSTRING
    bool writable;
    std::int32_t number;
    std::string text;
};

class FakeMib {
public:
    FakeMib();
    // The response record for a GET, GETNEXT, SET or SET check request.
    SnmpLinkRecord Answer(const SnmpLinkRecord& request);
    const std::vector<FakeVariable>& Variables() const { return vars; }

private:
    std::vector<FakeVariable> vars;
};
