#pragma once
// One DVB-C2 data slice and the PLPs it carries.

#include <cstdint>
#include <vector>

struct C2DataSlice {
    std::int32_t id = 0;
    std::vector<std::int32_t> plps;
};
