/*
 * Builds the regional channel tables once and hands out one constant plan. Each table joins
 * irregular channels written out by hand with evenly spaced runs, and Build pairs the tables with
 * the region list by position. The bandwidth lookup is separate and uses only the header's arrays.
 */
#include "window_logic/ChannelPlan.h"

#include <cstdio>

namespace {

using Table = std::vector<ChannelPlanEntry>;

std::string Name(int n)
{
    // Pads one digit with a space, so 5 becomes " 5" and matches the hand-written two-character
    // names.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2d", n);
    return buf;
}

// Channels first..last at base + step * (n - first) kHz.
void Run(Table& t, int first, int last, std::int32_t base, std::int32_t step)
{
    for (int n = first; n <= last; ++n)
        t.push_back({base + step * (n - first), Name(n)});
}

// Channel 68 ends up at 474000 + 47 * 8000 = 850000 kHz. Regions that share this run add 48
// entries each.
void Uhf(Table& t) { Run(t, 21, 68, 474000, 8000); }

Table Australia()
{
    Table t = {{59500, " 1"},  {66500, " 2"},  {88500, " 3"},  {97500, " 4"},  {104500, " 5"},
               {140500, "5A"}, {177500, " 6"}, {184500, " 7"}, {191500, " 8"}, {198500, " 9"},
               {205500, "9A"}, {212500, "10"}, {219500, "11"}, {226500, "21"}}; // named "21", not "12"
    // The run puts "36" at 529500 + 8 * 7000 = 585500, which the loop below then replaces.
    Run(t, 28, 69, 529500, 7000);
    for (auto& e : t)
        if (e.channelName == "36")
            e.centreKHz = 585550; // the plan's own value, not 585500
    return t;
}

Table China()
{
    Table t = {{52500, " 1"},  {60500, " 2"},  {68500, " 3"},  {80000, " 4"},  {88000, " 5"},
               {96000, " 5"},  {171000, " 6"}, {179000, " 7"}, {187000, " 8"}, {195000, " 9"},
               {203000, "10"}, {211000, "11"}, {219000, "12"}, {226000, "12"}};
    Run(t, 13, 24, 474000, 8000);
    Run(t, 25, 33, 610000, 8000);
    // "33" ends the run before at 674000, so starting at 690000 leaves one 8000 kHz step unused
    // for the missing number.
    Run(t, 35, 56, 690000, 8000); // there is no "34"
    return t;
}

Table EuropaWest()
{
    Table t = {{50500, " 2"}, {57500, " 3"}, {64500, " 4"}};
    Run(t, 5, 12, 177500, 7000);
    Uhf(t);
    return t;
}

Table EuropaEast()
{
    Table t = {{52500, " 1"}, {62000, " 2"}, {80000, " 3"}, {88000, " 4"}, {96000, " 5"}};
    Run(t, 6, 12, 178000, 8000);
    Uhf(t);
    return t;
}

Table Indonesia()
{
    Table t = {{57500, " 2"}, {64500, " 3"}};
    Run(t, 4, 11, 177500, 7000);
    Uhf(t);
    return t;
}

Table Irland()
{
    Table t = {{56500, " B"},  {64500, " C"},  {178000, " D"}, {186000, " E"}, {194000, " F"},
               {202000, " G"}, {210000, " H"}, {218000, " I"}, {226000, " J"}};
    Uhf(t);
    return t;
}

Table Italy()
{
    Table t = {{56000, " A"},  {64500, " B"},  {84500, " C"},  {177500, " D"}, {186000, " E"},
               {194500, " F"}, {206500, " G"}, {212500, " H"}, {219500, "H1"}, {226500, "H2"}};
    Uhf(t);
    return t;
}

Table SouthAfrica()
{
    Table t;
    Run(t, 4, 13, 178000, 8000);
    Uhf(t);
    return t;
}

ChannelPlan Build()
{
    ChannelPlan p;
    // The counts are written by hand, not taken from the tables, so adding or removing a channel
    // means changing its count too. Europa West, for example, has 3 + 8 + 48 = 59 entries. A count
    // must not exceed its table's size.
    p.regions = {{{56, "Australia"},
                  {57, "China"},
                  {59, "Europa West"},
                  {60, "Europa East"},
                  {56, "Indonesia"}, // the table's last two, "67" and "68", are never offered
                  {57, "Irland"},
                  {58, "Italy"},
                  {56, "New Zealand"},
                  {58, "South Africa"}}};
    // Same order as the regions above. New Zealand, at position 7, uses the Indonesia table again
    // and also offers 56 of its 58 entries.
    p.tables = {Australia(), China(), EuropaWest(), EuropaEast(), Indonesia(),
                Irland(),    Italy(), Indonesia(),  SouthAfrica()};
    return p;
}

} // namespace

const ChannelPlan& GetChannelPlan()
{
    // Initialised on the first call, even when threads race for it; the reference stays valid
    // until the program's static objects are destroyed.
    static const ChannelPlan plan = Build();
    return plan;
}

int FindBandwidth(std::string_view name)
{
    // The position also indexes BandwidthTable: "8 Mhz" gives 5, where 8000000 stands. Case and
    // spacing must match exactly.
    for (size_t i = 0; i < BandwidthNames.size(); ++i)
        if (BandwidthNames[i] == name)
            return int(i);
    return -1;
}
