// The APSK switch of a VZA-2137 as steps: which port is reconfigured first,
// what each failure says and leaves behind.
#include "window_logic/TuningApsk.h"

#include <gtest/gtest.h>

#include <array>

// The argument is the present APSK state, so false asks for the steps that switch it on.
TEST(TuningApsk, SwitchingOnFreesPort2FirstAndSwitchingOffGivesItBackLast)
{
    const std::vector<ApskStep> on = ApskSwitchSteps(false);
    ASSERT_EQ(on.size(), 2u);
    // Comparing the four numbers as one array prints them together when one differs.
    EXPECT_EQ((std::array{on[0].port, on[0].group, on[0].value, on[0].subValue}), (std::array{2, 0, 20, -1}));
    EXPECT_EQ((std::array{on[1].port, on[1].group, on[1].value, on[1].subValue}), (std::array{1, 17, 18, -1}));
    // Without a value the step says nothing about APSK; the port 1 step is the one that changes
    // it.
    EXPECT_EQ(on[0].apskAfter, std::nullopt);
    EXPECT_EQ(on[1].apskAfter, true);

    const std::vector<ApskStep> off = ApskSwitchSteps(true);
    ASSERT_EQ(off.size(), 2u);
    EXPECT_EQ((std::array{off[0].port, off[0].group, off[0].value, off[0].subValue}), (std::array{1, 17, 19, -1}));
    // Giving port 2 back is the one step here with a sub value other than -1.
    EXPECT_EQ((std::array{off[1].port, off[1].group, off[1].value, off[1].subValue}), (std::array{2, 0, 21, 21}));
    EXPECT_EQ(off[0].apskAfter, false);
    EXPECT_EQ(off[1].apskAfter, std::nullopt);
}

TEST(TuningApsk, EachFailureHasItsTextLevelAndCheckBoxState)
{
    struct Case {
        ApskStep step;
        std::string text;
        bool alarm;
        // The check box state wanted after the failure, which is the state before the switch: off
        // when switching on failed, on when switching off failed. No value means the step asks for
        // no change.
        std::optional<bool> check;
    };
    const std::vector<ApskStep> on = ApskSwitchSteps(false);
    const std::vector<ApskStep> off = ApskSwitchSteps(true);
    const Case cases[] = {
        {on[0], "Error: could not disable port 2 of VZA-2137 [VOREZ_E_X]", true, false},
        {on[1], "Error: could not enable APSK mode [VOREZ_E_X]", true, false},
        {off[0], "Error: could not disable APSK mode [VOREZ_E_X]", true, true},
        // Port 2 not given back is only noted: APSK is off already.
        {off[1], "Error: could not enable port 2 of VZA-2137 [VOREZ_E_X]", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The result name is passed in as text and ends up in the brackets.
        EXPECT_EQ(ApskFailureText(c.step, "VOREZ_E_X"), c.text);
        EXPECT_EQ(c.step.failureIsAlarm, c.alarm);
        EXPECT_EQ(c.step.checkOnFailure, c.check);
    }
}
