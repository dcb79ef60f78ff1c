// The helpers that the host and the agent share for what crosses between them.
#include "snmputil/SnmpExtensionApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// The result points into the vector's own storage, so the vector must outlive it and keep its
// size. Taking a non-const reference also rules out temporaries.
AsnObjectIdentifier Oid(std::vector<UINT>& ids) { return {static_cast<UINT>(ids.size()), ids.data()}; }
} // namespace

TEST(SnmpUtil, ComparesObjectIdentifiersInLexicographicOrder)
{
    struct Case {
        std::vector<UINT> a, b;
        int cmp;
    };
    // The first differing number decides before length does, so 1.3.7 is greater than the longer
    // 1.3.6.9. Length counts only when one is a prefix of the other. The 4294967295 row would come
    // out negative if the numbers were compared as signed.
    std::vector<Case> cases = {
        {{1, 3, 6}, {1, 3, 6}, 0}, {{1, 3}, {1, 3, 6}, -1}, {{1, 3, 7}, {1, 3, 6, 9}, 1}, {{}, {1}, -1},
        {{4294967295u}, {1}, 1},
    };
    for (Case& c : cases) {
        const AsnObjectIdentifier a = Oid(c.a), b = Oid(c.b);
        const int r = SnmpUtilOidCmp(&a, &b);
        // The sign alone is compared: any positive result folds to 1 and any negative one to -1.
        EXPECT_EQ((r > 0) - (r < 0), c.cmp);
        EXPECT_EQ(-((SnmpUtilOidCmp(&b, &a) > 0) - (SnmpUtilOidCmp(&b, &a) < 0)), c.cmp);
    }
    std::vector<UINT> x{1, 3, 6, 1}, y{1, 3, 6, 2};
    const AsnObjectIdentifier a = Oid(x), b = Oid(y);
    EXPECT_EQ(SnmpUtilOidNCmp(&a, &b, 3), 0);
    EXPECT_LT(SnmpUtilOidNCmp(&a, &b, 4), 0);
}

TEST(SnmpUtil, CopiesAppendsAndFreesEverythingItAllocated)
{
    const long before = SnmpUtilLiveAllocations();
    std::vector<UINT> p{1, 3, 6, 1, 4, 1}, s{47251, 4};
    AsnObjectIdentifier prefix = Oid(p), suffix = Oid(s), copy{};
    ASSERT_TRUE(SnmpUtilOidCpy(&copy, &prefix));
    ASSERT_TRUE(SnmpUtilOidAppend(&copy, &suffix));
    ASSERT_EQ(copy.idLength, 8u);
    EXPECT_EQ(copy.ids[6], 47251u);
    EXPECT_EQ(copy.ids[7], 4u);

    SnmpVarBindList list{static_cast<SnmpVarBind*>(SnmpUtilMemAlloc(2 * sizeof(SnmpVarBind))), 2};
    // The list takes over the ids buffer of copy, so it is released with the list and not
    // separately.
    list.list[0].name = copy;
    list.list[0].value.asnType = ASN_OCTETSTRING;
    list.list[0].value.asnValue.string = {static_cast<BYTE*>(SnmpUtilMemAlloc(5)), 5, TRUE};
    SnmpUtilOidCpy(&list.list[1].name, &prefix);
    static BYTE borrowed[] = "static";
    list.list[1].value.asnType = ASN_OCTETSTRING;
    // FALSE marks the bytes as not allocated, so the free must leave this static array alone.
    list.list[1].value.asnValue.string = {borrowed, 6, FALSE};
    SnmpUtilVarBindListFree(&list);
    EXPECT_EQ(list.len, 0u);
    EXPECT_EQ(list.list, nullptr);
    EXPECT_EQ(SnmpUtilLiveAllocations(), before);
}
