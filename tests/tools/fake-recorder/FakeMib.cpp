/*
 * Answers a request record from a table in memory. The path after id and instance picks the
 * variable, and the answer starts as a copy of the request, so what is not overwritten goes back
 * unchanged. A SET changes the table, so later reads see the new value.
 */
#include "FakeMib.h"

#include "twsnmp/SnmpRecord.h"

#include <algorithm>
#include <cstring>

// The entries must stay in ascending order of their paths, because GETNEXT takes the first one
// that is greater.
FakeMib::FakeMib()
    : vars{
          {{2, 1, 1, 1}, SNMP_ASN_OCTETSTRING, false, 0, "Simulated adapter #1 "},
          {{2, 2, 1}, SNMP_ASN_OCTETSTRING, true, 0, "/tmp/kelvra/record.ts"},
          {{2, 2, 3}, SNMP_ASN_INTEGER, true, 3600, ""},
          {{2, 5, 1}, SNMP_ASN_INTEGER, true, 0, ""},
          {{2, 7}, SNMP_ASN_OCTETSTRING, false, 0, "Version 2.38.24 Build 385"},
      }
{
}

namespace {
void PutValue(SnmpLinkRecord& r, const FakeVariable& v)
{
    if (v.asnType == SNMP_ASN_INTEGER)
        SnmpRecord::SetInteger(r, v.number);
    else
        SnmpRecord::SetText(r, v.text, SNMP_MAX_PROGRAM_TEXT);
    r.access = v.writable ? SNMP_ACCESS_READWRITE : SNMP_ACCESS_READONLY;
}

void PutSuffix(SnmpLinkRecord& r, const std::vector<std::uint8_t>& path)
{
    // Both numbers are saved before the suffix is cleared; clearing removes the rest of a longer
    // old path.
    const std::uint8_t id = r.oidSuffix[0], inst = r.oidSuffix[1];
    std::memset(r.oidSuffix, 0, sizeof r.oidSuffix);
    r.oidSuffix[0] = id;
    r.oidSuffix[1] = inst;
    std::copy(path.begin(), path.end(), r.oidSuffix + 2);
}
} // namespace

SnmpLinkRecord FakeMib::Answer(const SnmpLinkRecord& request)
{
    SnmpLinkRecord r = request;
    // The default for an unknown variable or record type; a case that succeeds replaces it.
    r.status = SNMP_ST_NOSUCHNAME;
    r.recType = static_cast<std::uint8_t>(request.recType + 1);
    const std::size_t n = SnmpRecord::SuffixLength(request);
    // A suffix shorter than two numbers gives an empty path instead of a range that starts behind
    // its end.
    const std::vector<std::uint8_t> path(request.oidSuffix + std::min<std::size_t>(2, n), request.oidSuffix + n);
    auto exact = std::find_if(vars.begin(), vars.end(), [&](const FakeVariable& v) { return v.path == path; });

    switch (request.recType) {
    case SNMP_REC_GET:
        if (exact != vars.end()) {
            PutValue(r, *exact);
            r.status = SNMP_ST_OK;
        }
        break;
    case SNMP_REC_GETNEXT: {
        // The path need not exist: both 2.2.1 and 2.2.2 lead to 2.2.3, and an empty path leads to
        // the first entry.
        auto next = std::find_if(vars.begin(), vars.end(), [&](const FakeVariable& v) {
            return std::lexicographical_compare(path.begin(), path.end(), v.path.begin(), v.path.end());
        });
        r.status = SNMP_ST_OK;
        if (next == vars.end()) {
            // end of the table: the bare id and instance, type unchanged
            r.recType = SNMP_REC_GETNEXT;
            PutSuffix(r, {});
            SnmpRecord::SetText(r, "");
        } else {
            PutSuffix(r, next->path);
            PutValue(r, *next);
        }
        break;
    }
    case SNMP_REC_SET:
    case SNMP_REC_SET_CHECK:
        // The check answers as the SET would, and changes nothing.
        if (exact == vars.end())
            break;
        // Tested before the type, so an INTEGER sent to the read-only text 2.7 is answered as
        // read-only, not as a bad value.
        if (!exact->writable) {
            r.status = SNMP_ST_READONLY;
        } else if (request.asnType != exact->asnType) {
            r.status = SNMP_ST_BADVALUE;
        } else {
            if (request.recType == SNMP_REC_SET) {
                if (exact->asnType == SNMP_ASN_INTEGER)
                    exact->number = SnmpRecord::Integer(request);
                else
                    exact->text = SnmpRecord::Text(request);
            }
            PutValue(r, *exact);
            r.status = SNMP_ST_OK;
        }
        break;
    default:
        break;
    }
    return r;
}
