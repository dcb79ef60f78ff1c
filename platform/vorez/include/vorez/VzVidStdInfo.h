#pragma once
// Description of an SDI video standard (the video-standard codes 50 to 89,
// and 1 and 2 as aliases of 88 and 89).

#include <cstdint>

#include <vorez/VzResult.h>

// Video-standard codes.
enum : int {
    VZ_VIDSTD_UNKNOWN = 0,
    VZ_VIDSTD_525I_ALIAS = 1, // same as VZ_VIDSTD_525I59_94
    VZ_VIDSTD_625I_ALIAS = 2, // same as VZ_VIDSTD_625I50
    VZ_VIDSTD_2160P50A = 50,
    VZ_VIDSTD_2160P50B = 51,
    VZ_VIDSTD_2160P59_94A = 52,
    VZ_VIDSTD_2160P59_94B = 53,
    VZ_VIDSTD_2160P60A = 54,
    VZ_VIDSTD_2160P60B = 55,
    VZ_VIDSTD_1080P50A = 56,
    VZ_VIDSTD_1080P50B = 57,
    VZ_VIDSTD_1080P59_94A = 58,
    VZ_VIDSTD_1080P59_94B = 59,
    VZ_VIDSTD_1080P60A = 60,
    VZ_VIDSTD_1080P60B = 61,
    VZ_VIDSTD_2160P23_98 = 62,
    VZ_VIDSTD_2160P24 = 63,
    VZ_VIDSTD_2160P25 = 64,
    VZ_VIDSTD_2160P29_97 = 65,
    VZ_VIDSTD_2160P30 = 66,
    VZ_VIDSTD_1080I50 = 67,
    VZ_VIDSTD_1080I59_94 = 68,
    VZ_VIDSTD_1080I60 = 69,
    VZ_VIDSTD_1080P23_98 = 70,
    VZ_VIDSTD_1080P24 = 71,
    VZ_VIDSTD_1080P25 = 72,
    VZ_VIDSTD_1080P29_97 = 73,
    VZ_VIDSTD_1080P30 = 74,
    VZ_VIDSTD_1080PSF23_98 = 75,
    VZ_VIDSTD_1080PSF24 = 76,
    VZ_VIDSTD_1080PSF25 = 77,
    VZ_VIDSTD_1080PSF29_97 = 78,
    VZ_VIDSTD_1080PSF30 = 79,
    VZ_VIDSTD_720P23_98 = 80,
    VZ_VIDSTD_720P24 = 81,
    VZ_VIDSTD_720P25 = 82,
    VZ_VIDSTD_720P29_97 = 83,
    VZ_VIDSTD_720P30 = 84,
    VZ_VIDSTD_720P50 = 85,
    VZ_VIDSTD_720P59_94 = 86,
    VZ_VIDSTD_720P60 = 87,
    VZ_VIDSTD_525I59_94 = 88,
    VZ_VIDSTD_625I50 = 89,
};

// Plain data, 112 bytes. Line numbers count from 1; a one-field standard has
// zeros for field 2. segments[] are the symbols of one line in the order
// EAV (with line number and CRC words), horizontal blanking, SAV, active video;
// they add up to symbolsPerLine.
struct VzVidStdInfo {
    std::int32_t twoFields;      // 1 for interlaced and segmented-frame standards
    std::int32_t linesPerFrame;  // lines of both fields; -1 for an unknown code
    std::int32_t symbolsPerLine; // 10-bit words per line (all links); -1 for an unknown code
    std::int32_t segments[4];
    std::int32_t link; // link of a multi-link standard (0 = A, 1 = B, -1 = single link)
    std::int32_t field1First, field1Last, field1ActiveFirst, field1ActiveLast;
    std::int32_t field2First, field2Last, field2ActiveFirst, field2ActiveLast;
    std::int32_t frameRateNum; // frames per second as a fraction
    std::int32_t frameRateDen;
    std::int32_t reserved[10];
};
static_assert(sizeof(VzVidStdInfo) == 112);

// Describes a video-standard code. An unknown code gives
// VOREZ_E_INVALID_ARG and info with -1 lines and -1 symbols (all else 0).
VzResult VzGetVidStdInfo(int videoStandard, VzVidStdInfo& info);

// Bytes of one frame of the standard as the library delivers it: lines x
// symbols, times 1.25 for 10-bit samples (truncated), rounded up to a
// multiple of 8. -1 x -1 for an unknown code, which gives 8.
std::int64_t VzSdiFrameSize(int videoStandard, bool tenBit);
