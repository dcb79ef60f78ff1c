#pragma once
// The North-American channel lists of the ATSC and annex-B tuner, by band:
// 1 broadcast, 2 cable, any other band the cable list led by "01: CATV A-8 4+".
#include <string>
#include <vector>

std::vector<std::string> AtscChannelLines(int band);
// The line of a stored channel number; -1 when the list has none.
int AtscChannelLine(int band, int channel);
