/*
 * Looks up the display name of a video standard in a fixed table, after replacing the two old SD
 * codes in the caller's own variable.
 */
#include "window_logic/SdiStandardNames.h"

namespace {

// One row of the table: a current code and its name. Rows may stand in any order, but a code must
// appear once, since the search takes the first match.
struct NamedStandard {
    int code;
    const char* name;
};

// The 2160p standards of 6G and 12G SDI are named like their 1080p kin.
constexpr NamedStandard kStandards[] = {
    {88, "525"},         {89, "625"},          {56, "1080p50A"},    {57, "1080p50B"},   {58, "1080p59.94A"},
    {59, "1080p59.94B"}, {60, "1080p60A"},     {61, "1080p60B"},    {67, "1080i50"},    {68, "1080i59.94"},
    {69, "1080i60"},     {70, "1080p23.98"},   {71, "1080p24"},     {72, "1080p25"},    {73, "1080p29.97"},
    {74, "1080p30"},     {75, "1080psf23.98"}, {76, "1080psf24"},   {77, "1080psf25"},  {78, "1080p29.97"},
    {79, "1080psf30"},   {80, "720p23.98"},    {81, "720p24"},      {82, "720p25"},     {83, "720p29.97"},
    {84, "720p30"},      {85, "720p50"},       {86, "720p59.94"},   {87, "720p60"},     {50, "2160p50A"},
    {51, "2160p50B"},    {52, "2160p59.94A"},  {53, "2160p59.94B"}, {54, "2160p60A"},   {55, "2160p60B"},
    {62, "2160p23.98"},  {63, "2160p24"},      {64, "2160p25"},     {65, "2160p29.97"}, {66, "2160p30"},
};

} // namespace

std::string VideoStandardName(int& code)
{
    // Must come before the search, because the table has no rows for 1 and 2: code 1 becomes 88
    // and is then found as "525".
    if (code == 1)
        code = 88;
    else if (code == 2)
        code = 89;
    for (const NamedStandard& s : kStandards)
        if (s.code == code)
            return s.name;
    return "-";
}
