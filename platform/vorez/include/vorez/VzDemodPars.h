#pragma once
// Demodulation parameters: the modulation type and the record of that
// standard. Fields are in the order the reception set-up fills them. A new
// VzDemodPars is all zeros. Plain data.

#include <cstdint>

// Modulation types (VzDemodPars::modType, first demodulation-control value).
enum : std::int32_t {
    VZ_MOD_DVBS_QPSK = 0,
    VZ_MOD_QAM4 = 3,
    VZ_MOD_QAM16 = 4,
    VZ_MOD_QAM32 = 5,
    VZ_MOD_QAM64 = 6,
    VZ_MOD_QAM128 = 7,
    VZ_MOD_QAM256 = 8,
    VZ_MOD_DVBT = 9,
    VZ_MOD_ATSC = 10,
    VZ_MOD_DVBT2 = 11,
    VZ_MOD_ISDBT = 12,
    VZ_MOD_IQDIRECT = 15,
    VZ_MOD_DVBS2_QPSK = 32,
    VZ_MOD_DVBS2_8PSK = 33,
    VZ_MOD_DVBS2_16APSK = 34,
    VZ_MOD_DVBS2_32APSK = 35,
    VZ_MOD_DVBS2 = 37, // DVB-S2, constellation detected
    VZ_MOD_DVBC2 = 52,
    VZ_MOD_DAB = 53,
    VZ_MOD_DVBS2X_FIRST = 60, // 60..67: DVB-S2X constellations (L.3)
    VZ_MOD_DVBS2X_LAST = 67,
    VZ_MOD_QAM_AUTO = 255,
};

// Values used in the records.
enum : std::int32_t {
    VZ_QAM_J83_C = 1,
    VZ_QAM_J83_A = 2,
    VZ_QAM_J83_B = 3,
    VZ_DVBT_AUTO_CODERATE = 0xF,
    VZ_DVBT_AUTO_CONSTEL = 0xF0,
    VZ_DVBT_AUTO_GUARD = 0xF00,
    VZ_DVBT_AUTO_INTERL = 0xF000,
    VZ_DVBT_AUTO_MODE = 0xF0000,
    VZ_DVBT2_PROFILE_BASE = 0,
    VZ_DVBT2_PROFILE_LITE = 1,
    VZ_DVBS_AUTO_CODERATE = 0xF,
    VZ_DVBS_SPI_AUTO = 48,
    VZ_DVBS2_PILOTS_AUTO = 3,
    VZ_DVBS2_FECFRAME_AUTO = 12,
    VZ_SYMRATE_AUTO = -1,
};

struct VzDemodParsAtsc {
    std::int32_t constellation;
};
struct VzDemodParsQam {
    std::int32_t annex;
    std::int32_t interleaving;
    std::int32_t symbolRate;
};
struct VzDemodParsDvbT {
    std::int32_t codeRate, bandwidth, constellation, guard, interleaving, mode;
};
struct VzDemodParsDvbT2 {
    std::int32_t bandwidth;
    std::int32_t profile;
};
struct VzDemodParsIsdbT {
    std::int32_t bandwidth;
    std::int32_t subChannel;
    std::int32_t numSegments;
};
struct VzDemodParsDvbC2 {
    std::int32_t bandwidth;
};
// sampleRate in samples per second; iqType 0 OFDM, 1 QAM.
struct VzDemodParsIq {
    std::int32_t bandwidth;
    std::int32_t iqType;
    std::int32_t sampleRate;
};
struct VzDemodParsDvbS {
    std::int32_t codeRate;
    std::int32_t spectralInv;
    std::int32_t symbolRate;
};
struct VzDemodParsDvbS2 {
    std::int32_t codeRate, pilots, spectralInv, fecFrame, symbolRate;
};

struct VzDemodPars {
    std::int32_t modType = 0;
    union Record {
        std::int32_t raw[16];
        VzDemodParsAtsc atsc;
        VzDemodParsQam qam; // modType is the constellation (VZ_MOD_QAM*)
        VzDemodParsDvbT dvbt;
        VzDemodParsDvbT2 dvbt2; // also T2-MI
        VzDemodParsIsdbT isdbt;
        VzDemodParsDvbC2 dvbc2;
        VzDemodParsIq iq;
        VzDemodParsDvbS dvbs;
        VzDemodParsDvbS2 dvbs2; // also L.3 (modType 32..35, 60..67)
    } u{};
};
