/*
 * Turns a video-standard code into the shape of one frame: lines, symbols per line, link, frame
 * rate and the line ranges of its fields. A constant table holds what differs per standard, Find
 * picks the row, and DescribeVideoStandard derives the rest. VzGetVidStdInfo puts failure
 * injection in front of that, while VzSdiFrameSize calls DescribeVideoStandard directly, so an
 * injected failure of the query does not change frame sizes.
 */
#include <vorez/VzVidStdInfo.h>

#include <cstring>

#include "CallLog.h"

namespace {

struct StdRow {
    int code;
    int lines;
    int symbols;
    int active; // active-video symbols per line
    // In symbols; what these and active leave of the line is blanking, worked out as segments[1].
    int eav, sav;
    bool twoFields;
    int rateNum, rateDen;
};

// Symbols per line follow from the total samples per line of each rate family
// (two words per sample: Y and C multiplexed).
constexpr StdRow kRows[] = {
    {88, 525, 1716, 1440, 4, 4, true, 30000, 1001},     {89, 625, 1728, 1440, 4, 4, true, 25, 1},
    {80, 750, 8250, 2560, 12, 8, false, 24000, 1001},   {81, 750, 8250, 2560, 12, 8, false, 24, 1},
    {82, 750, 7920, 2560, 12, 8, false, 25, 1},         {83, 750, 6600, 2560, 12, 8, false, 30000, 1001},
    {84, 750, 6600, 2560, 12, 8, false, 30, 1},         {85, 750, 3960, 2560, 12, 8, false, 50, 1},
    {86, 750, 3300, 2560, 12, 8, false, 60000, 1001},   {87, 750, 3300, 2560, 12, 8, false, 60, 1},
    {70, 1125, 5500, 3840, 12, 8, false, 24000, 1001},  {71, 1125, 5500, 3840, 12, 8, false, 24, 1},
    {72, 1125, 5280, 3840, 12, 8, false, 25, 1},        {73, 1125, 4400, 3840, 12, 8, false, 30000, 1001},
    {74, 1125, 4400, 3840, 12, 8, false, 30, 1},        {75, 1125, 5500, 3840, 12, 8, true, 24000, 1001},
    {76, 1125, 5500, 3840, 12, 8, true, 24, 1},         {77, 1125, 5280, 3840, 12, 8, true, 25, 1},
    {78, 1125, 4400, 3840, 12, 8, true, 30000, 1001},   {79, 1125, 4400, 3840, 12, 8, true, 30, 1},
    {67, 1125, 5280, 3840, 12, 8, true, 25, 1},         {68, 1125, 4400, 3840, 12, 8, true, 30000, 1001},
    {69, 1125, 4400, 3840, 12, 8, true, 30, 1},         {56, 1125, 5280, 3840, 12, 8, false, 50, 1},
    {57, 1125, 5280, 3840, 12, 8, false, 50, 1},        {58, 1125, 4400, 3840, 12, 8, false, 60000, 1001},
    {59, 1125, 4400, 3840, 12, 8, false, 60000, 1001},  {60, 1125, 4400, 3840, 12, 8, false, 60, 1},
    {61, 1125, 4400, 3840, 12, 8, false, 60, 1},        {50, 2250, 10560, 7680, 24, 16, false, 50, 1},
    {51, 2250, 10560, 7680, 24, 16, false, 50, 1},      {52, 2250, 8800, 7680, 24, 16, false, 60000, 1001},
    {53, 2250, 8800, 7680, 24, 16, false, 60000, 1001}, {54, 2250, 8800, 7680, 24, 16, false, 60, 1},
    {55, 2250, 8800, 7680, 24, 16, false, 60, 1},       {62, 2250, 11000, 7680, 24, 16, false, 24000, 1001},
    {63, 2250, 11000, 7680, 24, 16, false, 24, 1},      {64, 2250, 10560, 7680, 24, 16, false, 25, 1},
    {65, 2250, 8800, 7680, 24, 16, false, 30000, 1001}, {66, 2250, 8800, 7680, 24, 16, false, 30, 1},
};

// Codes 1 and 2 are looked up as 88 and 89, so the row found carries 88 or 89 and not the code
// asked for. An unknown code gives null.
const StdRow* Find(int code)
{
    if (code == 1)
        code = 88;
    if (code == 2)
        code = 89;
    for (const auto& r : kRows)
        if (r.code == code)
            return &r;
    return nullptr;
}

} // namespace

namespace vzsim {
VzResult DescribeVideoStandard(int videoStandard, VzVidStdInfo& info)
{
    // Clearing first leaves the field 2 members at 0 for progressive standards, which the code
    // below does not set.
    std::memset(&info, 0, sizeof info);
    const StdRow* r = Find(videoStandard);
    if (!r) {
        info.linesPerFrame = -1;
        info.symbolsPerLine = -1;
        return VOREZ_E_INVALID_ARG;
    }
    info.twoFields = r->twoFields ? 1 : 0;
    info.linesPerFrame = r->lines;
    info.symbolsPerLine = r->symbols;
    info.segments[0] = r->eav;
    info.segments[2] = r->sav;
    info.segments[3] = r->active;
    // The remainder, so the four segments add up to symbolsPerLine: code 88 gives 1716 - 4 - 4 -
    // 1440 = 268.
    info.segments[1] = r->symbols - r->eav - r->sav - r->active;
    // Level B 3G and the second code of each 2160p pair are the B link of a pair.
    bool bLink = (r->code >= 56 && r->code <= 61 && (r->code % 2) == 1);
    info.link = bLink ? 1 : ((r->code >= 56 && r->code <= 61) ? 0 : -1);
    info.frameRateNum = r->rateNum;
    info.frameRateDen = r->rateDen;
    const int activeLines = r->lines == 525    ? 487
                            : r->lines == 625  ? 576
                            : r->lines == 750  ? 720
                            : r->lines == 1125 ? 1080
                                               : 2160;
    if (r->twoFields) {
        // An odd line total gives field 1 the extra line. For 525 lines f1Lines is 263 and field 1
        // has (487 + 1) / 2 = 244 active lines, so blank1 is (263 - 244) / 2 = 9: active lines run
        // from 10 to 253 in field 1 and from 273 to 515 in field 2.
        const int f1Lines = (r->lines + 1) / 2;
        const int blank1 = (f1Lines - (activeLines + 1) / 2) / 2;
        info.field1First = 1;
        info.field1Last = f1Lines;
        info.field1ActiveFirst = 1 + blank1;
        info.field1ActiveLast = info.field1ActiveFirst + (activeLines + 1) / 2 - 1;
        info.field2First = f1Lines + 1;
        info.field2Last = r->lines;
        info.field2ActiveFirst = f1Lines + 1 + blank1;
        info.field2ActiveLast = info.field2ActiveFirst + activeLines / 2 - 1;
    } else {
        const int blank = (r->lines - activeLines) / 2;
        info.field1First = 1;
        info.field1Last = r->lines;
        info.field1ActiveFirst = 1 + blank;
        info.field1ActiveLast = blank + activeLines;
    }
    return VOREZ_OK;
}

} // namespace vzsim

VzResult VzGetVidStdInfo(int videoStandard, VzVidStdInfo& info)
{
    if (VzResult f = vzsim::InjectedFailure("VzGetVidStdInfo", -1, -1)) {
        std::memset(&info, 0, sizeof info);
        info.linesPerFrame = -1;
        info.symbolsPerLine = -1;
        return f;
    }
    return vzsim::DescribeVideoStandard(videoStandard, info);
}

std::int64_t VzSdiFrameSize(int videoStandard, bool tenBit)
{
    VzVidStdInfo info;
    vzsim::DescribeVideoStandard(videoStandard, info);
    std::int64_t size = std::int64_t{info.linesPerFrame} * info.symbolsPerLine;
    // Four 10-bit symbols take five bytes: 525 x 1716 = 900900 symbols become 1126125 bytes.
    if (tenBit)
        size = size * 5 / 4;
    // Rounds up to a multiple of 8: 1126125 becomes 1126128.
    return (size + 7) / 8 * 8;
}
