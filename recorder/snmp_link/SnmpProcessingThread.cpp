#include "snmp_link/SnmpProcessingThread.h"

#include <cstring>
#include <memory>

#include "engine/threads/LoggingThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ThreadMessages.h"
#include "snmp_link/SnmpLink.h"
#include "snmp_link/Utf8Cut.h"
#include "twsnmp/SnmpRecord.h"

static_assert(sizeof(SnmpRecordBlock) == sizeof(SnmpLinkRecord));

CSnmpProcessingThread& CSnmpProcessingThread::GetInstance()
{
    static CSnmpProcessingThread instance;
    return instance;
}

CSnmpProcessingThread::CSnmpProcessingThread() : CSnmpProcessingThread(Collaborators{}) {}

CSnmpProcessingThread::CSnmpProcessingThread(const Collaborators& c)
    : VzBaseThread("CSnmpProcessingThread-Thread"),
      logging(c.logging ? c.logging : &CLoggingThread::GetInstance()),
      link(c.link ? *c.link : SnmpLink::GetInstance()),
      report(c.report)
{
}

CSnmpProcessingThread::~CSnmpProcessingThread()
{
    Stop();
    WaitUntilEnded();
}

bool CSnmpProcessingThread::Start(CWorkerThread& workerThread)
{
    if (started)
        return false;
    started = true;
    worker = &workerThread;
    remoteControl = connecting = connected = false;
    titleToggle = failureReported = keepInstance = ackRefused = false;
    connectFailures.Clear();
    trapSending = true;
    apId = SNMP_RECORDER_APP_ID;
    apInst = 1;
    trapSeq = 0;
    // The thread waits for requests itself (woken by the agent and by every
    // post), so the queue's own idle wait is not used.
    return VzBaseThread::Start(nullptr, THREAD_PRIORITY_LOWEST, 0);
}

void CSnmpProcessingThread::Stop()
{
    if (!started)
        return;
    VzBaseThread::Stop();
    if (HasEnded())
        link.Disconnect(apId, apInst);
}

bool CSnmpProcessingThread::PostToThread(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    const bool queued = VzBaseThread::PostToThread(id, wParam, lParam);
    link.Notify();
    return queued;
}

bool CSnmpProcessingThread::OnStart(void*, int, std::uint32_t) { return true; }

void CSnmpProcessingThread::OnStop() {}

int CSnmpProcessingThread::OnMessage(ThreadMessage& message)
{
    switch (message.id) {
    case WM_SNMP_CONNECT:
        ConnectSnmp();
        return 0;
    case WM_SNMP_RESPONSE:
        return OnSnmpResponse(message.wParam);
    case WM_SNMP_TRAP:
        return SendTrapRecord(message.wParam, message.lParam);
    case WM_SNMP_DISCONNECT:
        return OnDisconnect();
    case WM_SNMP_SET_INSTANCE: {
        const auto value = TakePayload<std::uint8_t>(message.wParam);
        if (!value)
            return 1;
        apInst = *value;
        return *value >= 1 && *value <= SNMP_MAX_APP_INSTANCE ? 0 : 1;
    }
    case WM_REMOTE_CONTROL_MODE: {
        const auto flag = TakePayload<std::uint8_t>(message.lParam);
        remoteControl = flag && *flag != 0;
        return 0;
    }
    case WM_TRAP_SENDING: {
        const auto flag = TakePayload<std::uint8_t>(message.lParam);
        trapSending = flag && *flag != 0;
        return 0;
    }
    default:
        return -1;
    }
}

void CSnmpProcessingThread::PostStatus(int stringId) { MainWindowHolder::Post(WM_STATUS_TEXT, stringId, 0); }

void CSnmpProcessingThread::ConnectSnmp()
{
    if (connecting && connected) {
        titleToggle = !titleToggle;
        MainWindowHolder::Post(WM_SNMP_INSTANCE_TITLE, NewPayload<std::uint8_t>(titleToggle ? 1 : 0),
                               NewPayload<std::int32_t>(apInst.load()));
    }
    if (!remoteControl)
        return;
    // An instance is chosen before the first connect record only: once the
    // agent made the session for it, the session found there is our own.
    // Right after the agent closed our session its slot may still read held:
    // the instance is kept then, and chosen anew only if another recorder
    // acknowledges it first.
    if (connecting && !connected && ackRefused) {
        // The slot stayed another recorder's for a whole tick.
        connecting = false;
        ackRefused = false;
    }
    if (!connecting && !keepInstance && !link.IsInstanceFree(apId, apInst)) {
        std::uint8_t free = apInst;
        if (!link.FindFreeInstance(apId, free)) {
            if (connectFailures.ShouldReport(ConnectFailure::NoInstance)) {
                report.Alarm("Failed to connect to SNMP service: no application instances available", false, true);
                PostStatus(IDS_SNMP_CONNECT_FAILED);
            }
            connected = false;
            failureReported = true;
            return;
        }
        apInst = free;
    }
    const LinkResult r = link.Connect(apId, apInst, connected);
    if (r == LinkResult::Done) {
        keepInstance = false;
        connectFailures.Clear();
        if (!connecting) {
            PostStatus(IDS_SNMP_CONNECTING);
            connecting = true;
            failureReported = false;
        }
        return;
    }
    ConnectFailure failure = ConnectFailure::Unreachable;
    if (connected && r == LinkResult::NoSession) {
        connecting = false;
        keepInstance = true;
        failure = ConnectFailure::SessionLost;
        report.Alarm("Failed to connect to SNMP service, retry to connect...", false, true);
    } else if (!failureReported) {
        connecting = false;
        report.Alarm("Failed to connect to SNMP service", false, true);
    }
    connected = false;
    failureReported = true;
    if (connectFailures.ShouldReport(failure))
        PostStatus(IDS_SNMP_CONNECT_FAILED);
}

void CSnmpProcessingThread::OnIdle()
{
    if (connecting && !connected)
        CompleteConnect();
    // Right after a request the next one often follows within microseconds
    // (several managers, a walk): it is watched for briefly before sleeping.
    const bool handedOver = PollSnmpInput();
    // Woken at once by the agent's next request and by every post.
    const auto wait = connecting && !connected ? std::chrono::milliseconds(5) : std::chrono::milliseconds(kIdleWaitMs);
    link.WaitForRequest(
        wait, [this] { return QueuedCount() > 0 || StopRequested(); },
        handedOver ? kRequestSpin : std::chrono::microseconds(0));
}

void CSnmpProcessingThread::CompleteConnect()
{
    const LinkResult r = link.ConnectAck(apId, apInst);
    // Held by another recorder, or still our old session being closed: the
    // next tick tells them apart.
    ackRefused = r == LinkResult::NotCreated;
    if (r != LinkResult::Done)
        return;
    failureReported = false;
    connected = true;
    logging->PostToThread(WM_SNMP_FORWARD_ON, 0, 0);
    report.Info("Connected to SNMP service, instance #" + std::to_string(int(apInst.load())), false, true);
    PostStatus(IDS_SNMP_CONNECTED_BASE + int(apInst.load()));
}

bool CSnmpProcessingThread::PollSnmpInput()
{
    if (!connected)
        return false;
    SnmpLinkRecord record;
    if (link.ReadRequest(record, apId, apInst) != LinkResult::Done)
        return false;
    if (record.oidSuffix[0] != apId || record.oidSuffix[1] != apInst)
        return false;
    if (record.recType == SNMP_REC_SESSION_CLOSED) {
        if (record.value[0] == SNMP_CLOSED_NOTICE_VALUE) {
            keepInstance = true;
            OnDisconnected();
        }
        return false;
    }
    auto block = std::make_unique<SnmpRecordBlock>();
    std::memcpy(block->data(), &record, sizeof record);
    MainWindowHolder::Post(WM_SNMP_REQUEST, ToPayloadWord(block.release()), 0);
    return true;
}

void CSnmpProcessingThread::OnDisconnected()
{
    connecting = connected = false;
    failureReported = false;
    connectFailures.Clear();
    // The agent's areas of that session are gone: never answer into them.
    link.DropSession();
    report.Warning("Disconnected from SNMP service", false);
    PostStatus(IDS_SNMP_DISCONNECTED);
}

bool CSnmpProcessingThread::AnswerRequest(const SnmpLinkRecord& response)
{
    return link.SendResponse(response, apId, apInst) == LinkResult::Done;
}

int CSnmpProcessingThread::OnSnmpResponse(std::uint64_t word)
{
    const auto block = TakePayload<SnmpRecordBlock>(word);
    if (!block)
        return 1;
    SnmpLinkRecord record;
    std::memcpy(&record, block->data(), sizeof record);
    return link.SendResponse(record, apId, apInst) == LinkResult::Done ? 0 : 1;
}

int CSnmpProcessingThread::SendTrapRecord(std::uint64_t levelWord, std::uint64_t textWord)
{
    const auto level = TakePayload<std::int32_t>(levelWord);
    const auto text = TakePayload<std::string>(textWord);
    if (!connected || !trapSending)
        return 0;
    if (!text)
        return 1;
    // The texts are UTF-8: a cut never splits a character.
    const SnmpLinkRecord record = SnmpRecord::MakeTrap(
        ++trapSeq, apId, apInst, static_cast<std::uint8_t>(level ? *level : 0), CutUtf8(*text, kMaxTrapText));
    return link.SendTrap(record, apId, apInst) == LinkResult::Done ? 0 : 1;
}

int CSnmpProcessingThread::OnDisconnect()
{
    if (link.Disconnect(apId, apInst) == LinkResult::Done) {
        OnDisconnected();
        return 0;
    }
    if (!connected) {
        // Remote control went off before the session was acknowledged: the
        // half-made session must not become ours later.
        connecting = false;
        link.DropSession();
    }
    return 1;
}
