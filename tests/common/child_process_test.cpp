// Child processes of tests: the process group they run in.
#include "common/ChildProcess.h"
#include "common/TempDir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using testsupport::ProcessGroup;
using testsupport::TestProcess;

TEST(ChildProcess, AChildToBeStoppedLeadsAGroupOfItsOwnAndOthersStayInTheTests)
{
    testsupport::TempDir dir("kelvra-child");
    TestProcess own, shared;
    ASSERT_TRUE(own.Start({"sleep", "60"}, dir.file("own.log"), ProcessGroup::Own));
    ASSERT_TRUE(shared.Start({"sleep", "60"}, dir.file("shared.log")));
    // Whatever the runner does to the stopped members of its job (the
    // test's group) does not reach the child of its own group.
    EXPECT_EQ(getpgid(own.Pid()), own.Pid());
    EXPECT_NE(getpgid(own.Pid()), getpgrp());
    EXPECT_EQ(getpgid(shared.Pid()), getpgrp());
    // Stopped, it is still ended by the test.
    own.Signal(SIGSTOP);
    EXPECT_EQ(own.Stop(), -1); // sleep ends by the signal
    EXPECT_FALSE(own.Running());
}
