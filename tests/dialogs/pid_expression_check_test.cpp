// The form check of the PID filtering dialog.
#include "PidExpressionCheck.h"
#include "VersionLine.h"

#include <gtest/gtest.h>

namespace {

const std::string kRefused = "Not a correct expression!";
const std::string kUnexpected = "Unexpected character. Please check your expression";

TEST(PidExpressionCheck, AcceptsNumbersAndRangesBetweenBlanks)
{
    // Blanks alone and an empty text count as correct, both limits 0 and 8191 are allowed, and a
    // range may run downwards, as 300-200 does.
    for (const char* e : {"  101-120  3560  4100  4500-4600  ", "", "   ", "17", "8191", "300-200", "0 8191"})
        EXPECT_TRUE(CheckPidExpression(e).correct) << '"' << e << '"';
}

// What the worker would refuse is refused here, with what is wrong.
TEST(PidExpressionCheck, RefusesPidsAbove8191AndMoreEntriesThanTheWorkerHolds)
{
    // 257 single PIDs, 0 to 256, all within the range, so only their number can be the reason for
    // the refusal.
    std::string many;
    for (int i = 0; i < 257; ++i)
        many += std::to_string(i) + " ";
    struct Case {
        std::string expression;
        const char* error;
    };
    // Either end of a range can be the one that is too large. The number of twenty digits exceeds
    // 64 bits and must still be reported as too large, not wrap round to a small PID.
    for (const Case& c : {Case{"9000", kPidTooLargeText}, Case{"8192", kPidTooLargeText},
                          Case{"100 200-8192", kPidTooLargeText}, Case{"9000-100", kPidTooLargeText},
                          Case{"99999999999999999999", kPidTooLargeText}, Case{many, kPidTooManyEntriesText}}) {
        const PidExpressionCheck r = CheckPidExpression(c.expression);
        EXPECT_FALSE(r.correct) << c.expression.substr(0, 20);
        EXPECT_EQ(r.error, c.error) << c.expression.substr(0, 20);
    }
}

TEST(PidExpressionCheck, RefusesMisplacedHyphensAndOtherCharacters)
{
    struct Case {
        const char* expression;
        const std::string& error;
    };
    // A hyphen without a digit directly on both sides is refused as an incorrect expression.
    // Whatever follows a number or a complete range without fitting, such as the second hyphen of
    // 5-6-7, is an unexpected character, and so is a tab, which does not count as a blank.
    for (const Case& c :
         {Case{"-5", kRefused}, Case{"5 -6", kRefused}, Case{"5-", kRefused}, Case{"5- 6", kRefused},
          Case{"5 - 6", kRefused}, Case{"5--6", kRefused}, Case{"5-6-7", kUnexpected}, Case{"5a", kUnexpected},
          Case{"5,6", kUnexpected}, Case{"5\t6", kUnexpected}, Case{"5-6a", kUnexpected}}) {
        const PidExpressionCheck r = CheckPidExpression(c.expression);
        EXPECT_FALSE(r.correct) << c.expression;
        EXPECT_EQ(r.error, c.error) << c.expression;
    }
}

TEST(VersionLine, ReadsFourNumbersSeparatedByCommas)
{
    // The first three numbers are joined by dots and the fourth follows "Build". Blanks are
    // dropped and missing numbers read as 0, so "4" gives 4.0.0 Build 0.
    EXPECT_EQ(FormatVersionLine("Version", kProgramFileVersion), "Version 2.38.24 Build 385");
    EXPECT_EQ(FormatVersionLine("Version", "  3,1,  0,   7"), "Version 3.1.0 Build 7");
    EXPECT_EQ(FormatVersionLine("V", "4"), "V 4.0.0 Build 0");
}

} // namespace
