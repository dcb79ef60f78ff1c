#pragma once
// Statistics of an input port: identifiers, value types and the record that
// carries one value, including the structured values (PLP lists, DVB-C2 data
// slices, the DAB ensemble). Plain data, copied and zeroed freely.

#include <cstdint>

// Statistic identifiers.
enum : std::int32_t {
    VZ_STAT_RFLEVEL = 5,           // int: RF level in tenths of dBmV
    VZ_STAT_T2MI_OVFS = 11,        // int: T2-MI output overflows since configuration
    VZ_STAT_BER_POSTBCH = 0x100,   // double; sub-id PLP
    VZ_STAT_BER_POSTLDPC = 0x101,  // double; sub-id PLP
    VZ_STAT_BER_POSTVIT = 0x102,   // double; sub-id layer (1, 2, 4) on ISDB-T
    VZ_STAT_BER_PRERS = 0x103,     // double; sub-id layer on ISDB-T
    VZ_STAT_BER_PREVIT = 0x104,    // double; sub-id layer on ISDB-T
    VZ_STAT_MER = 0x106,           // int: MER in tenths of dB (262)
    VZ_STAT_SNR = 0x107,           // int tenths of dB on satellite ports, double dB elsewhere (263)
    VZ_STAT_BER_PREBCH = 0x10D,    // double; sub-id PLP
    VZ_STAT_BER_PRELDPC = 0x10E,   // double; sub-id PLP
    VZ_STAT_LOCK = 0x200,          // bool: demodulator locked (512)
    VZ_STAT_FEC_LOCK = 0x202,      // bool: FEC / TS locked (514)
    VZ_STAT_C2_DSLICES = 0x300,    // VzC2SliceList (768)
    VZ_STAT_T2_PLPS = 0x302,       // VzPlpList (770)
    VZ_STAT_DAB_ENSEMBLE = 0x308,  // VzDabEnsemble (776)
    VZ_STAT_IP_LOST = 0x400,       // int: IP datagrams lost
    VZ_STAT_IP_RECOVERED = 0x401,  // int: IP datagrams rebuilt from FEC
    VZ_STAT_IP_DUPLICATES = 0x402, // int: IP datagrams received twice
};

// Value types (VzStatistic::valueType).
enum : std::int32_t {
    VZ_STAT_VT_UNDEFINED = 0,
    VZ_STAT_VT_BOOL = 1,
    VZ_STAT_VT_DOUBLE = 2,
    VZ_STAT_VT_INT = 3,
    VZ_STAT_VT_PLPLIST = 10,
    VZ_STAT_VT_C2SLICES = 11,
    VZ_STAT_VT_DABENSEMBLE = 12,
};

// Sub-identifier that means "not given": on PLP statistics the library takes
// the selected PLP and writes its id back into subId.
enum : std::int32_t { VZ_STAT_SUBID_NONE = -1 };

constexpr int VZ_MAX_PLPS = 256;
struct VzPlpList {
    std::int32_t count;
    std::int32_t ids[VZ_MAX_PLPS];
};

constexpr int VZ_MAX_C2_SLICES = 16;
constexpr int VZ_MAX_C2_SLICE_PLPS = 16;
struct VzC2DataSlice {
    std::int32_t id;
    std::int32_t plpCount;
    std::int32_t plps[VZ_MAX_C2_SLICE_PLPS];
};
struct VzC2SliceList {
    std::int32_t count;
    VzC2DataSlice slices[VZ_MAX_C2_SLICES];
};

// DAB ensemble. A component refers to a sub-channel by its id.
constexpr int VZ_MAX_DAB_SERVICES = 24;
constexpr int VZ_MAX_DAB_COMPONENTS = 4;
constexpr int VZ_MAX_DAB_SUBCHANNELS = 32;
struct VzDabComponent {
    std::int32_t subChannelId;
    std::int32_t dataFlag; // 1: a data component
    std::int32_t ascty;    // audio service component type: 0..2 MPEG, 63 DAB+
};
struct VzDabService {
    char label[17]; // NUL-terminated, at most 16 characters
    std::int32_t componentCount;
    VzDabComponent components[VZ_MAX_DAB_COMPONENTS];
};
// Sub-channel description: desc[0] id, [1] start address (CU), [2] size (CU),
// [3] protection (form << 8 | level), [4] bit rate in kbit/s, [5] FEC scheme
// (1 = Reed-Solomon outer code, DAB+).
struct VzDabSubChannel {
    std::int32_t desc[6];
};
struct VzDabEnsemble {
    std::int32_t serviceCount;
    VzDabService services[VZ_MAX_DAB_SERVICES];
    std::int32_t subChannelCount;
    VzDabSubChannel subChannels[VZ_MAX_DAB_SUBCHANNELS];
};

struct VzStatistic {
    std::int32_t result = 0;                 // result code of the last query of this value
    std::int32_t id = 0;                     // VZ_STAT_*
    std::int32_t subId = VZ_STAT_SUBID_NONE; // PLP or layer (1 A, 2 B, 4 C)
    std::int32_t valueType = VZ_STAT_VT_UNDEFINED;
    union Value {
        bool b;
        double d;
        std::int32_t i;
        VzPlpList plps;
        VzC2SliceList c2;
        VzDabEnsemble dab;
    } value{};
};
