/*
 * Checks when a failure that keeps recurring is reported again: the first time, when its condition
 * differs from the last one reported, and after a success or Clear. One test feeds a table of
 * outcomes through a single tracker, so row order matters; the other calls ShouldReport and Clear
 * directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/threads/RepeatedFailure.h"

namespace {

TEST(RepeatedFailure, ReportsOncePerChangeOfConditionAndAgainAfterASuccess)
{
    struct Step {
        bool failed;
        int code;
        bool reported;
    };
    const std::vector<Step> steps = {
        {true, 5, true},   // the first failure
        {true, 5, false},  // the same again
        {true, 5, false},  //
        {true, 7, true},   // another condition
        {true, 5, true},   // and back
        {false, 0, false}, // a success re-arms
        {true, 5, true},   //
        {false, 0, false}, //
        {false, 0, false}, //
        {true, 0, true},   // a failure whose condition equals a success's value
    };
    RepeatedFailure<int> failures;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Only the latest condition counts: the failing codes 5, 5, 5, 7, 5 give true, false,
        // false, true, true.
        EXPECT_EQ(failures.Track(steps[i].failed, steps[i].code), steps[i].reported) << "step " << i;
        EXPECT_EQ(failures.Failing(), steps[i].failed) << "step " << i;
    }
}

TEST(RepeatedFailure, ASingleConditionIsReportedOnceUntilCleared)
{
    RepeatedFailure<> refused;
    EXPECT_TRUE(refused.ShouldReport());
    EXPECT_FALSE(refused.ShouldReport());
    refused.Clear();
    EXPECT_TRUE(refused.ShouldReport());

    RepeatedFailure<std::string> texts;
    EXPECT_TRUE(texts.ShouldReport("Receiver not allocated!"));
    EXPECT_FALSE(texts.ShouldReport("Receiver not allocated!"));
    EXPECT_TRUE(texts.ShouldReport("Receiver is not initialized."));
}

} // namespace
