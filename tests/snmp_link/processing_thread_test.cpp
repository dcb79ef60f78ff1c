// test-label: snmp threads
// The SNMP processing thread end to end: snmp-service with the agent, the
// thread with a window that answers, net-snmp's tools as the manager and as
// the trap receiver, and the logging thread forwarding log lines as traps.
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ThreadMessages.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "support/AnsweringWindow.h"
#include "support/SnmpServiceFixture.h"

#include <atomic>
#include <cctype>
#include <csignal>
#include <gmock/gmock.h>
#include <thread>

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using namespace testsupport;

// The bytes of the first hex value after `start` (net-snmp wraps long ones).
std::string HexValue(const std::string& log, const std::string& start)
{
    // Collects two-digit groups separated by whitespace, line breaks included, until something
    // else follows. "C3 84\n E2 .1.3" gives three bytes, because the dot is no hex digit. A
    // missing `start` gives an empty string.
    std::size_t at = log.find(start);
    if (at == std::string::npos)
        return {};
    at += start.size();
    std::string bytes;
    for (;;) {
        while (at < log.size() && std::isspace(static_cast<unsigned char>(log[at])))
            ++at;
        // A pair must be followed by whitespace or the end of the log, so a longer word that
        // starts with two hex digits ends the value instead of adding a byte to it.
        if (at + 1 >= log.size() || !std::isxdigit(static_cast<unsigned char>(log[at])) ||
            !std::isxdigit(static_cast<unsigned char>(log[at + 1])) ||
            (at + 2 < log.size() && !std::isspace(static_cast<unsigned char>(log[at + 2]))))
            return bytes;
        bytes += static_cast<char>(std::stoi(log.substr(at, 2), nullptr, 16));
        at += 2;
    }
}

constexpr int kSync = WM_APP + 0x7F0; // unhandled: a send of it waits for the queue
constexpr const char* kVersionOid = "1.3.6.1.4.1.47251.4.1.2.7";

// Joins the logging thread, the SNMP thread and an answering window in one process, with the agent
// beside them. Tests add to `config` first, then start the service and the thread, and follow
// progress through the status texts the window records.
class ProcessingThreadTest : public SnmpServiceFixture {
protected:
    void SetUp() override
    {
        SnmpServiceFixture::SetUp();
        settings.SetRecordDirectory(dir->slash());
        settings.SetLogFileName("KelvraLog.txt");
        CWorkerThread::Collaborators parts;
        parts.loggingThread = &logging;
        parts.settings = &settings;
        worker = std::make_unique<CWorkerThread>(parts);
        // As the program does with its logging singleton.
        logging.SetSnmpSink(&thread);
        ASSERT_EQ(logging.Start(worker.get()), &logging);
    }
    void TearDown() override
    {
        // The timer thread goes first because it posts to `thread`, and because destroying a
        // std::thread that is still joinable ends the whole test program. The agent is left to the
        // base class, after both of our threads have stopped.
        StopTimer();
        thread.Stop();
        logging.Stop();
        SnmpServiceFixture::TearDown();
    }

    // Passes `config` as it stands at the call, so lines added later count only from the next
    // start. A restart within a test reuses the same text.
    void StartService() { SnmpServiceFixture::StartService(config); }

    // The thread started by the worker's seam, remote control switched on,
    // and the main window's timer ticking.
    void StartThread(bool trapsOn = true)
    {
        ASSERT_TRUE(static_cast<WorkerSnmpThread&>(thread).Start(*worker));
        // A second start of a running thread is refused.
        EXPECT_FALSE(static_cast<WorkerSnmpThread&>(thread).Start(*worker));
        // The stored trap option is given before remote control goes on.
        thread.PostToThread(WM_TRAP_SENDING, 0, NewPayload<std::uint8_t>(trapsOn ? 1 : 0));
        // Remote control is queued ahead of the first tick, since a tick that finds it off does
        // not try to connect.
        SetRemoteControl(true);
        StartTimer();
    }
    // Both threads have to know the switch: one connects by it, the other forwards log lines. Each
    // message gets a payload of its own, as the payload goes over to the thread that receives it.
    void SetRemoteControl(bool on)
    {
        thread.PostToThread(WM_REMOTE_CONTROL_MODE, 0, NewPayload<std::uint8_t>(on ? 1 : 0));
        logging.PostToThread(WM_REMOTE_CONTROL_MODE, 0, NewPayload<std::uint8_t>(on ? 1 : 0));
    }
    // Stands in for the main window's 2-second timer, faster.
    void StartTimer()
    {
        ticking = true;
        timer = std::thread([this] {
            while (ticking) {
                // Posted rather than sent, so a connection attempt that takes long does not hold
                // up the timer thread.
                thread.PostToThread(WM_SNMP_CONNECT, 0, 0);
                std::unique_lock<std::mutex> guard(timerLock);
                timerSignal.wait_for(guard, 200ms, [this] { return !ticking; });
            }
        });
    }
    void StopTimer()
    {
        {
            std::lock_guard<std::mutex> guard(timerLock);
            ticking = false;
        }
        timerSignal.notify_all();
        // Not joinable when no timer was started or it has been joined already, so TearDown can
        // call this again after a test has stopped the timer itself.
        if (timer.joinable())
            timer.join();
    }

    // Counts from the start of the test, and wValue carries the id of the text. Nothing resets the
    // count between two phases of a test.
    std::size_t StatusCount(int id) const
    {
        std::size_t n = 0;
        for (const auto& m : window.recorded.Of(WM_STATUS_TEXT))
            n += m.wValue == std::uint64_t(id);
        return n;
    }
    // To wait for a second connection, pass 2 as `atLeast`: with the default, the text left by the
    // first connection would satisfy the wait at once.
    bool StatusSeen(int id, std::size_t atLeast = 1)
    {
        return WaitUntil([&] { return StatusCount(id) >= atLeast; }, 20s);
    }
    std::string StatusTexts()
    {
        std::string out;
        for (const auto& m : window.recorded.Of(WM_STATUS_TEXT))
            out += std::to_string(m.wValue) + " ";
        return out + "| " + SessionList();
    }
    // Gives the tool's output whatever its exit code, so tests can also look for texts such as "No
    // Such Object".
    std::string Get(const std::string& oid, const std::string& version = "2c")
    {
        return Snmp("snmpget", version, "public", {oid}).output;
    }
    std::string SessionList() { return Get("1.3.6.1.4.1.52917"); }
    void Log(int level, const std::string& text)
    {
        logging.PostToThread(WM_LOG_MESSAGE, NewPayload<std::int32_t>(level), NewPayload<std::string>(text));
    }

    // Call this before StartService: the agent learns where to send traps only from the lines
    // added to `config` here.
    void StartReceiver()
    {
        ASSERT_TRUE(world->StartTrapReceiver());
        config += world->TrapSinkLines();
    }
    std::string Traps() { return world->Traps(); }

    std::string config = "rocommunity public 127.0.0.1\n";
    // The order of these members matters. Each one takes the address of, or a reference to, one
    // declared above it, and destruction runs the other way, so the window goes before the thread
    // it refers to and the thread before the logging object.
    SettingsStore settings;
    CLoggingThread logging{{&settings, nullptr, nullptr}};
    CSnmpProcessingThread thread{{&logging, nullptr, {}}};
    AnsweringWindow window{thread};
    testsupport::ScopedMainWindow installed{window};
    std::unique_ptr<CWorkerThread> worker;

    std::thread timer;
    std::mutex timerLock;
    std::condition_variable timerSignal;
    bool ticking = false;
};

TEST_F(ProcessingThreadTest, AGetIsAnsweredByTheWindowThroughTheWholeChain)
{
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTING));
    // The instance number is added to the base id, so this text also shows that instance 1 was
    // given.
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    EXPECT_THAT(Get(kVersionOid), HasSubstr("STRING: \"Kelvra answer\""));
    EXPECT_THAT(Get(kVersionOid, "1"), HasSubstr("STRING: \"Kelvra answer\""));
    EXPECT_THAT(SessionList(), HasSubstr("S[0]: Up(2) Pen(47251) ApId(4) ApInst(1)"));
    // The keep-alive alternates the title indicator.
    ASSERT_TRUE(window.recorded.WaitFor(WM_SNMP_INSTANCE_TITLE));
    EXPECT_EQ(window.recorded.Of(WM_SNMP_INSTANCE_TITLE).front().lValue, 1u);
}

TEST_F(ProcessingThreadTest, ASetReachesTheWindowAndItsAnswerTheManager)
{
    // The public community can only read, so a set needs one with write access, added before the
    // service starts.
    config += "rwcommunity private 127.0.0.1\n";
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    const CommandResult set = Snmp("snmpset", "2c", "private", {"1.3.6.1.4.1.47251.4.1.1.5", "s", "D:/Records/"});
    EXPECT_EQ(set.exitCode, 0) << set.output;
    EXPECT_THAT(set.output, HasSubstr(".1.3.6.1.4.1.47251.4.1.1.5 = STRING: \"D:/Records/\"")) << set.output;
    // The manager's output alone would not show that the value got as far as the window.
    EXPECT_EQ(window.LastSetText(), "D:/Records/");
}

TEST_F(ProcessingThreadTest, WithoutTheServiceTheFailureTextIsShownOncePerChangeOfCondition)
{
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECT_FAILED));
    // Further ticks fail alike: the status bar keeps whatever it shows since.
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_EQ(thread.SendToThread(WM_SNMP_CONNECT, 0, 0), 0);
    // SendToThread returns only once the message is handled, so three more attempts are over by
    // now and a repeated text would have been counted.
    EXPECT_EQ(StatusCount(IDS_SNMP_CONNECT_FAILED), 1u);
    EXPECT_FALSE(thread.Connecting());
    // The service comes up later: the thread connects on its own.
    StartService();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
}

TEST_F(ProcessingThreadTest, RemoteControlOffGivesTheSessionUp)
{
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    // Switched off before the disconnect, in the same queue. The timer is still running, and with
    // remote control on its next tick would connect again.
    SetRemoteControl(false);
    thread.PostToThread(WM_SNMP_DISCONNECT, 0, 0);
    ASSERT_TRUE(StatusSeen(IDS_SNMP_DISCONNECTED));
    // Polled, because the agent drops the session in its own time after our side has reported the
    // disconnect.
    EXPECT_TRUE(WaitUntil([&] { return SessionList().find("No active session") != std::string::npos; }));
    EXPECT_THAT(Get(kVersionOid), HasSubstr("No Such Object"));
    SetRemoteControl(true);
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1, 2));
    EXPECT_THAT(Get(kVersionOid), HasSubstr("STRING: \"Kelvra answer\""));
}

TEST_F(ProcessingThreadTest, ASecondRecorderTakesTheNextInstanceAndBothAreAnswered)
{
    StartService();
    StartRecorder(); // fake-recorder on instance 1
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 2));
    EXPECT_EQ(thread.Instance(), 2);
    EXPECT_THAT(Get("1.3.6.1.4.1.47251.4.2.2.7"), HasSubstr("STRING: \"Kelvra answer\""));
    // This name belongs to instance 1, which fake-recorder holds, so our window must not be the
    // one answering it.
    EXPECT_THAT(Get(kVersionOid), Not(HasSubstr("Kelvra answer")));
}

TEST_F(ProcessingThreadTest, TheAgentRestartingIsSurvived)
{
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    Service().Stop();
    // Waiting for the failure text proves that the thread noticed the loss before the agent comes
    // back.
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECT_FAILED));
    StartService();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1, 2));
    EXPECT_TRUE(WaitUntil([&] { return Get(kVersionOid).find("Kelvra answer") != std::string::npos; }));
}

TEST_F(ProcessingThreadTest, AStalledAgentIsLeftAndTheRecorderConnectsAgainOnceItRuns)
{
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    Service().Signal(SIGSTOP); // its heartbeat stops, its area stays
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECT_FAILED));
    EXPECT_FALSE(thread.Connected());
    Service().Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return thread.Connected(); }, 30s));
    // The new session need not have the old instance number, so the name is built from the one
    // held now.
    const std::string oid = "1.3.6.1.4.1.47251.4." + std::to_string(thread.Instance()) + ".2.7";
    EXPECT_TRUE(WaitUntil([&] { return Get(oid).find("Kelvra answer") != std::string::npos; }));
}

TEST_F(ProcessingThreadTest, ASessionTheAgentClosesIsAskedForAgain)
{
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    StopTimer(); // no keep-alives: the agent closes the silent session
    ASSERT_TRUE(StatusSeen(IDS_SNMP_DISCONNECTED));
    // With the timer stopped nothing asks for a connection, so this state holds until StartTimer.
    EXPECT_FALSE(thread.Connected());
    StartTimer();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1, 2)) << StatusTexts();
    EXPECT_TRUE(WaitUntil([&] { return Get(kVersionOid).find("Kelvra answer") != std::string::npos; }));
}

TEST_F(ProcessingThreadTest, LogLinesArriveAsTrapsWithTheirUtf8Text)
{
    StartReceiver();
    StartService();
    StartThread();
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    // Lines logged before forwarding is on would not become traps, and the waits below would run
    // out.
    ASSERT_TRUE(WaitUntil([&] { return logging.ForwardToSnmp(); }));
    Log(LOG_WARN, "Kanal \xC3\x84 \xE2\x82\xAC");
    Log(LOG_INFO, std::string(2000, 'x'));
    Log(LOG_ALARM, "Recording stopped");
    // Each trap is expected twice, once per SNMP version. This line was logged last and traps keep
    // their order, so the earlier ones are in the output too.
    ASSERT_TRUE(WaitUntil([&] { return CountOccurrences(Traps(), "Recording stopped\"") >= 2; })) << Traps();
    const std::string traps = Traps();
    EXPECT_THAT(traps, HasSubstr("ALAR : Recording stopped\""));
    EXPECT_THAT(traps, HasSubstr(".1.3.6.1.4.1.47251.4.1.1.3 = STRING: \""));
    // The UTF-8 bytes arrive unchanged (shown in hex: they are not ASCII).
    EXPECT_THAT(HexValue(traps, ".1.3.6.1.4.1.47251.4.1.1.2 = Hex-STRING: "),
                ::testing::EndsWith("Kanal \xC3\x84 \xE2\x82\xAC"));
    // A long line is cut to what a record holds.
    EXPECT_THAT(traps, HasSubstr(std::string(900, 'x') + "\""));
    // Together with the check above, this allows 900 to 956 of the 2000 characters to arrive. The
    // exact number is left open because the prefix of the line shares the space.
    EXPECT_THAT(traps, Not(HasSubstr(std::string(957, 'x'))));
}

TEST_F(ProcessingThreadTest, WithTrapSendingOffNoTrapIsSent)
{
    StartReceiver();
    StartService();
    StartThread(false);
    ASSERT_TRUE(StatusSeen(IDS_SNMP_CONNECTED_BASE + 1));
    ASSERT_TRUE(WaitUntil([&] { return logging.ForwardToSnmp(); }));
    Log(LOG_INFO, "not to be sent");
    // Once the logging thread is through, its trap waits in our queue ahead
    // of the switch.
    EXPECT_EQ(logging.SendToThread(kSync, 0, 0), -1);
    // The trap comes from the logging thread and the switch from this one. Without the wait above,
    // the switch could enter the queue first, and the line meant to be held back would go out.
    thread.PostToThread(WM_TRAP_SENDING, 0, NewPayload<std::uint8_t>(1));
    Log(LOG_INFO, "sent after the switch");
    // Traps keep their order: the second one arriving shows the first never went.
    ASSERT_TRUE(WaitUntil([&] { return Traps().find("sent after the switch") != std::string::npos; }));
    EXPECT_THAT(Traps(), Not(HasSubstr("not to be sent")));
}

TEST_F(ProcessingThreadTest, MessagesOutsideASessionAreRefusedAndTheirPayloadsFreed)
{
    // Started without StartThread, which would switch remote control on and start the timer.
    // Nothing but the messages below reaches the thread.
    ASSERT_TRUE(static_cast<WorkerSnmpThread&>(thread).Start(*worker));
    EXPECT_EQ(thread.SendToThread(WM_SNMP_SET_INSTANCE, NewPayload<std::uint8_t>(9), 0), 1);
    EXPECT_EQ(thread.Instance(), 9); // kept all the same, as asked
    EXPECT_EQ(thread.SendToThread(WM_SNMP_SET_INSTANCE, NewPayload<std::uint8_t>(3), 0), 0);
    EXPECT_EQ(thread.Instance(), 3);
    EXPECT_EQ(thread.SendToThread(WM_SNMP_RESPONSE, NewPayload<SnmpRecordBlock>(), 0), 1);
    // Without a session a trap returns 0, while a response or a disconnect returns 1, so 0 here is
    // no proof that a trap was sent.
    EXPECT_EQ(thread.SendToThread(WM_SNMP_TRAP, NewPayload<std::int32_t>(1), NewPayload<std::string>("x")), 0);
    EXPECT_EQ(thread.SendToThread(WM_SNMP_DISCONNECT, 0, 0), 1);
    EXPECT_EQ(thread.SendToThread(kSync, 0, 0), -1);
    // Remote control off: a tick neither connects nor reports.
    EXPECT_EQ(thread.SendToThread(WM_SNMP_CONNECT, 0, 0), 0);
    // Every message above was sent and not posted, so all have been handled and the count can be
    // checked without waiting.
    EXPECT_EQ(window.recorded.Count(), 0u);
    EXPECT_FALSE(thread.Connecting());
}

} // namespace
