/*
 * Translates between numeric codes and their text. Result codes go one way, through a switch;
 * capability codes go both ways over one table, so a name that VzCapName finds there is found
 * again by VzCapFromName. The lookups keep no state and return string literals, which a caller
 * must not free.
 */
#include <vorez/VzConstants.h>
#include <vorez/VzResult.h>

#include <strings.h>

const char* VzResultName(int code)
{
    switch (code) {
    case VOREZ_OK:
        return "VOREZ_OK";
    case VOREZ_E_ATTACHED:
        return "VOREZ_E_ATTACHED";
    case VOREZ_E_NOT_SUPPORTED:
        return "VOREZ_E_NOT_SUPPORTED";
    case VOREZ_E_DRIVER_INCOMP:
        return "VOREZ_E_DRIVER_INCOMP";
    case VOREZ_E_INVALID_PORT:
        return "VOREZ_E_INVALID_PORT";
    case VOREZ_E_INVALID_IP_ADDR:
        return "VOREZ_E_INVALID_IP_ADDR";
    case VOREZ_E_TIMEOUT:
        return "VOREZ_E_TIMEOUT";
    case VOREZ_E_NOT_ATTACHED:
        return "VOREZ_E_NOT_ATTACHED";
    case VOREZ_E_IN_USE:
        return "VOREZ_E_IN_USE";
    case VOREZ_E_NO_SUCH_DEVICE:
        return "VOREZ_E_NO_SUCH_DEVICE";
    case VOREZ_E_NO_SUCH_PORT:
        return "VOREZ_E_NO_SUCH_PORT";
    case VOREZ_E_INVALID_ARG:
        return "VOREZ_E_INVALID_ARG";
    case VOREZ_E_INVALID_MODE:
        return "VOREZ_E_INVALID_MODE";
    case VOREZ_E_BUF_TOO_SMALL:
        return "VOREZ_E_BUF_TOO_SMALL";
    case VOREZ_E_NOT_LOCKED:
        return "VOREZ_E_NOT_LOCKED";
    case VOREZ_E_NOT_CONFIGURED:
        return "VOREZ_E_NOT_CONFIGURED";
    case VOREZ_E_INVALID_FREQ:
        return "VOREZ_E_INVALID_FREQ";
    case VOREZ_E_INVALID_PROTOCOL:
        return "VOREZ_E_INVALID_PROTOCOL";
    case VOREZ_E_BIND:
        return "VOREZ_E_BIND";
    case VOREZ_E_NETWORK:
        return "VOREZ_E_NETWORK";
    case VOREZ_E_INTERNAL:
        return "VOREZ_E_INTERNAL";
    // Codes without a case share one name, so the result is never null; a new code needs its own
    // case to be told apart.
    default:
        return "VOREZ_E_UNKNOWN";
    }
}

namespace {
struct CapName {
    int code;
    const char* name;
};
// Both lookups stop at the first match, so a code or name must stand here once. The spelling
// counts, hyphen included: 'dvb-s2' is found, 'dvbs2' is not.
constexpr CapName kCapNames[] = {
    {VZ_CAP_APSK, "APSK"},    {VZ_CAP_LNB, "LNB"},      {VZ_CAP_L3, "L3"},        {VZ_CAP_12GSDI, "12GSDI"},
    {VZ_CAP_3GSDI, "3GSDI"},  {VZ_CAP_ASI, "ASI"},      {VZ_CAP_AVENC, "AVENC"},  {VZ_CAP_DEMOD, "DEMOD"},
    {VZ_CAP_HDSDI, "HDSDI"},  {VZ_CAP_IP, "IP"},        {VZ_CAP_SDI, "SDI"},      {VZ_CAP_SPI, "SPI"},
    {VZ_CAP_ATSC, "ATSC"},    {VZ_CAP_DAB, "DAB"},      {VZ_CAP_DVBC2, "DVB-C2"}, {VZ_CAP_DVBS, "DVB-S"},
    {VZ_CAP_DVBS2, "DVB-S2"}, {VZ_CAP_DVBT, "DVB-T"},   {VZ_CAP_DVBT2, "DVB-T2"}, {VZ_CAP_IQ, "IQ"},
    {VZ_CAP_ISDBS, "ISDB-S"}, {VZ_CAP_ISDBT, "ISDB-T"}, {VZ_CAP_QAMA, "QAM-A"},   {VZ_CAP_QAMB, "QAM-B"},
    {VZ_CAP_QAMC, "QAM-C"},   {VZ_CAP_T2MI, "T2-MI"},
};
} // namespace

const char* VzCapName(int cap)
{
    for (const auto& c : kCapNames)
        if (c.code == cap)
            return c.name;
    return "";
}

// Ignores case and returns -1 for a null name as for an unknown one. AddCapsForWord relies on the
// negative value to refuse a word.
int VzCapFromName(const char* name)
{
    if (!name)
        return -1;
    for (const auto& c : kCapNames)
        if (strcasecmp(c.name, name) == 0)
            return c.code;
    return -1;
}
