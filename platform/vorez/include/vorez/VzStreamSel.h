#pragma once
// Stream selection of a demodulating port: which PLP, which T2-MI stream,
// the DAB ensemble as ETI or one DAB service. Plain data.

#include <cstdint>

enum : std::int32_t {
    VZ_STREAMSEL_DVBT2 = 1,
    VZ_STREAMSEL_DVBC2 = 2,
    VZ_STREAMSEL_T2MI = 3,
    VZ_STREAMSEL_DAB_ETI = 4,
    VZ_STREAMSEL_DAB = 5,
};

enum : std::int32_t {
    VZ_PLP_AUTO = -2, // DVB-T2 / DVB-C2: the first PLP / data slice
    VZ_PLP_NONE = -1, // no common PLP
    VZ_T2MI_RATE_AUTO = -1,
};

// DAB service stream types (last value of a service selection).
enum : std::int32_t {
    VZ_DAB_STREAM_MPEG = 0, // MPEG-1/2 Layer II audio frames
    VZ_DAB_STREAM_AAC = 1,  // DAB+: AAC in ADTS frames
    VZ_DAB_STREAM_TS = 2,   // transport stream / data
};

struct VzStreamSelPars {
    std::int32_t type = 0; // VZ_STREAMSEL_*
    union Selection {
        std::int32_t raw[6];
        struct {
            std::int32_t plpId;
            std::int32_t commonPlpId;
        } dvbt2;
        struct {
            std::int32_t dataSliceId;
            std::int32_t plpId;
            std::int32_t commonPlpId;
        } dvbc2;
        struct {
            std::int32_t pid;
            std::int32_t bitrate;
        } t2mi; // bitrate -1: automatic
        // Sub-channel description values 0, 1, 2, 3 and 5, then the stream type.
        struct {
            std::int32_t subChannelId, startAddress, size, protection, fecScheme, streamType;
        } dab;
    } u{};
};
static_assert(sizeof(VzStreamSelPars::Selection) == 24);
