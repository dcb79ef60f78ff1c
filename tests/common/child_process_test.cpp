// Child processes of tests: the process group they run in, and that nothing
// they started outlives the test, however the test ends.
#include "common/ChildProcess.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"

#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

using testsupport::TestProcess;

namespace {

// Ended (a zombie left for its new parent to reap counts as ended).
bool Ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const auto close = line.rfind(") ");
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// A child that has started a grandchild of its own and says so.
const std::vector<std::string> kParentOfGrandchild = {"sh", "-c", "sleep 600 & echo grandchild $!; exec sleep 600"};

pid_t GrandchildOf(const TestProcess& child)
{
    if (!child.WaitForOutput("grandchild ", std::chrono::seconds(30)))
        return -1;
    std::istringstream words(child.Output());
    std::string word;
    pid_t pid = -1;
    words >> word >> pid;
    return pid;
}

} // namespace

TEST(ChildProcess, AChildLeadsNoGroupOfTheTestsAndAStoppedOneIsStillEnded)
{
    testsupport::TempDir dir("kelvra-child");
    TestProcess child;
    ASSERT_TRUE(child.Start({"sleep", "60"}, dir.file("child.log")));
    // Whatever the runner does to the stopped members of its job (the
    // test's group) does not reach the child.
    EXPECT_EQ(getpgid(child.Pid()), child.Group());
    EXPECT_NE(child.Group(), getpgrp());
    child.Signal(SIGSTOP);
    EXPECT_EQ(child.Stop(), -1); // sleep ends by the signal
    EXPECT_FALSE(child.Running());
}

TEST(ChildProcess, WhatAChildStartedEndsWithItWhenTheTestStopsItAndWhenTheTestIsKilled)
{
    testsupport::TempDir dir("kelvra-child");
    // The test stops its child, which leaves its own child behind.
    {
        SCOPED_TRACE("stopped by the test");
        TestProcess child;
        ASSERT_TRUE(child.Start(kParentOfGrandchild, dir.file("stopped.log")));
        const pid_t grandchild = GrandchildOf(child);
        ASSERT_GT(grandchild, 0) << child.Output();
        const pid_t pid = child.Pid();
        child.Stop();
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Ended(pid) && Ended(grandchild); }));
    }
    // A test process (a copy of this one) that has started such a child is
    // killed before it can stop anything.
    {
        SCOPED_TRACE("the test killed");
        const std::string inner = dir.file("inner.log");
        TestProcess test;
        ASSERT_TRUE(test.Start(
            [&] {
                TestProcess child;
                if (!child.Start(kParentOfGrandchild, inner))
                    return 1;
                std::printf("pids %d %d\n", int(child.Pid()), int(GrandchildOf(child)));
                std::fflush(stdout);
                for (;;)
                    pause();
            },
            dir.file("test.log")));
        ASSERT_TRUE(test.WaitForOutput("pids ", std::chrono::seconds(30))) << test.Output();
        std::istringstream words(test.Output());
        std::string word;
        pid_t child = -1, grandchild = -1;
        words >> word >> child >> grandchild;
        ASSERT_GT(child, 0) << test.Output();
        ASSERT_GT(grandchild, 0) << test.Output();
        test.Signal(SIGKILL);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return Ended(child) && Ended(grandchild); }));
        EXPECT_EQ(test.Stop(), -1);
    }
}

TEST(ChildProcess, AChildThatEndsByItselfTellsHowItEnded)
{
    testsupport::TempDir dir("kelvra-child");
    struct Case {
        std::vector<std::string> command;
        int exitCode;
        int signal;
    };
    const Case cases[] = {
        {{"sh", "-c", "exit 3"}, 3, 0},
        {{"sh", "-c", "kill -USR1 $$"}, -1, SIGUSR1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.back());
        TestProcess child;
        ASSERT_TRUE(child.Start(c.command, dir.file("child.log")));
        ASSERT_TRUE(child.WaitForExit(std::chrono::seconds(30)));
        EXPECT_EQ(child.ExitCode(), c.exitCode);
        EXPECT_EQ(child.EndSignal(), c.signal);
        EXPECT_GT(child.Usage().ru_maxrss, 0); // it has run
        EXPECT_EQ(child.Stop(), c.exitCode);   // nothing left to stop
    }
    TestProcess running;
    ASSERT_TRUE(running.Start({"sleep", "60"}, dir.file("running.log")));
    EXPECT_FALSE(running.WaitForExit(std::chrono::milliseconds(20)));
    EXPECT_TRUE(running.Running());
}
