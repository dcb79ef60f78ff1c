/*
 * Holds the fixed list of enterprise numbers and a linear look-up in it. Two entries can be set by
 * the build, and compile-time checks keep them within 16 bits.
 */
#pragma once
// The enterprise subtrees the agent serves, registered in this order.
#include <cstdint>

#ifndef TWSNMP_ENTERPRISE_2
#define TWSNMP_ENTERPRISE_2 32473
#endif
#ifndef TWSNMP_ENTERPRISE_3
#define TWSNMP_ENTERPRISE_3 64999
#endif

static_assert(TWSNMP_ENTERPRISE_2 > 0 && TWSNMP_ENTERPRISE_2 <= 0xFFFF, "enterprise numbers are 16-bit");
static_assert(TWSNMP_ENTERPRISE_3 > 0 && TWSNMP_ENTERPRISE_3 <= 0xFFFF, "enterprise numbers are 16-bit");

// The order matters beyond registration: a request for the bare name of entry 0 is answered with
// the session list.
constexpr std::uint16_t ServedEnterpriseTable[] = {52917, TWSNMP_ENTERPRISE_2, TWSNMP_ENTERPRISE_3, 47251};
constexpr unsigned ServedEnterpriseCount = 4;
static_assert(sizeof ServedEnterpriseTable / sizeof ServedEnterpriseTable[0] == ServedEnterpriseCount);

// Takes 32 bits so that a larger number is not cut down to a match: 118453 (65536 + 52917) is
// refused.
inline bool IsServedEnterprise(std::uint32_t pen)
{
    for (std::uint16_t e : ServedEnterpriseTable)
        if (e == pen)
            return true;
    return false;
}
