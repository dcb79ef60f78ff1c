#include "engine/recording/WorkerThread.h"

#include <algorithm>
#include <ctime>
#include <memory>

#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileManagementThread.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/recording/PidFilter.h"
#include "engine/recording/RawByteBuffer.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "engine/threads/ThreadMessages.h"
#include "os/Clock.h"

namespace {

constexpr const char* kPurgeText = "Hardware Overflow. Too many occurences without recovery, Buffer is purged";
constexpr const char* kNoBufferText = "Internal error in recording buffer. Please contact the support team.";
constexpr const char* kStartedText = "Recording started";
constexpr const char* kStartFailedText = "Recording failed to start. Check log file for details";
constexpr const char* kStoppedText = "Recording stopped";

} // namespace

AdapterManager& AdapterManagerInput::Manager() { return fixed ? *fixed : AdapterManager::GetInstance(); }
bool AdapterManagerInput::Attached() { return Manager().IsAttached(); }
std::int32_t AdapterManagerInput::GetDeviceType() { return Manager().GetDeviceType(); }
bool AdapterManagerInput::StartReception(bool fullReset) { return Manager().StartReception(fullReset); }
bool AdapterManagerInput::StopReception(bool fifoReset) { return Manager().StopReception(fifoReset); }
bool AdapterManagerInput::IsReceiving() { return Manager().IsReceiving(); }
VzResult AdapterManagerInput::ReadData(void* buffer, std::int32_t& length)
{
    return Manager().ReadData(buffer, length);
}
bool AdapterManagerInput::PollOverflow() { return Manager().PollOverflow(); }
void AdapterManagerInput::DrainReceiverFifo() { Manager().DrainReceiverFifo(); }
bool AdapterManagerInput::SelectAdapter(std::int32_t index) { return Manager().SelectAdapter(index); }
std::int32_t AdapterManagerInput::InputPortCount() { return Manager().GetInputPortCount(); }

CWorkerThread& CWorkerThread::GetInstance()
{
    static CWorkerThread instance;
    return instance;
}

CWorkerThread::CWorkerThread() : VzBaseThread("W-Thread")
{
    writer = &CFileWritingThread::GetInstance();
    fileManager = &CFileManagementThread::GetInstance();
    loggingThread = &CLoggingThread::GetInstance();
    input = &adapterInput;
}

CWorkerThread::CWorkerThread(const Parts& parts)
    : VzBaseThread("W-Thread"),
      writer(parts.writer),
      fileManager(parts.fileManager),
      snmpThread(parts.snmpThread),
      loggingThread(parts.loggingThread),
      input(parts.input),
      settings(parts.settings),
      app(parts.app)
{
}

CWorkerThread::~CWorkerThread()
{
    // The thread must not run on in a half-destroyed object.
    Stop();
    WaitUntilEnded();
}

SettingsStore& CWorkerThread::Settings() { return settings ? *settings : GetSettingsStore(); }
CKelvraApp& CWorkerThread::App() { return app ? *app : GetKelvraApp(); }

void CWorkerThread::Report(LogLevel level, std::string_view text, bool toStatusBar, bool toLog)
{
    if (reporter)
        reporter(level, text, toStatusBar, toLog);
    else
        ReportMessage(level, text, toStatusBar, toLog);
}

// ---------------------------------------------------------------------------
// Start and stop

std::int64_t CWorkerThread::BufferSizeBytes(std::int32_t bufsizeOption, const std::optional<os::MemoryStatus>& memory)
{
    if (bufsizeOption != -1)
        return bufsizeOption;
    std::int64_t size = kMinBufferBytes;
    if (memory) {
        const std::uint64_t total = memory->totalPhysBytes;
        const std::uint64_t share = memory->memoryLoad < 60 ? total / 4 : total / 8;
        size = static_cast<std::int64_t>(std::min<std::uint64_t>(share, static_cast<std::uint64_t>(kMaxBufferBytes)));
    }
    return std::clamp(size, kMinBufferBytes, kMaxBufferBytes);
}

std::int32_t CWorkerThread::ChunkCount(std::int64_t sizeBytes)
{
    if (sizeBytes < 1)
        return 1;
    return static_cast<std::int32_t>((sizeBytes - 1) / RawByteBuffer::kChunkSize + 1);
}

bool CWorkerThread::OnStart(void* param, int, std::uint32_t)
{
    mainDialog = param ? *static_cast<CKelvraDlg**>(param) : nullptr;

    CFileManagementThread* manager = fileManager ? fileManager->Start(this) : nullptr;
    if (manager)
        manager->SetThreadName("FileManagementThread");
    CLoggingThread* logging = loggingThread ? loggingThread->Start(this) : nullptr;
    if (logging)
        logging->SetThreadName("LoggingThread");
    // Without an SNMP link in this build there is nothing to start.
    const bool snmpStarted = snmpThread ? snmpThread->Start(*this) : true;

    const std::int64_t size = BufferSizeBytes(App().bufferSizeBytes.load(), os::QueryMemoryStatus());
    CFileWritingThread* started = writer ? writer->Start(ChunkCount(size), 0, this) : nullptr;
    if (started)
        started->SetThreadName("FileWritingThread");

    if (manager && writer)
        writer->SetFileManagementThread(manager);
    overflowCount.store(0);
    return manager && logging && snmpStarted && started;
}

void CWorkerThread::OnStop()
{
    if (snmpThread)
        snmpThread->Stop();
    if (writer)
        writer->Shutdown();
    if (loggingThread)
        loggingThread->Stop();
    if (fileManager)
        fileManager->Stop();
}

// ---------------------------------------------------------------------------
// The read passes

bool CWorkerThread::AlwaysReceiving()
{
    return (input && input->GetDeviceType() == kNetworkDeviceType) || Settings().GetDabMode();
}

void CWorkerThread::OnIdle()
{
    SettingsStore& s = Settings();
    if (input && input->Attached() && s.GetRecordingActive()) {
        CheckOverflow();
        ReadPass();
        return;
    }
    // Network and DAB inputs receive all the time; keep their FIFO from
    // overflowing while nothing is recorded.
    if (input && AlwaysReceiving())
        input->DrainReceiverFifo();
}

void CWorkerThread::CheckOverflow()
{
    if (!input->PollOverflow())
        return;
    const std::uint8_t count = static_cast<std::uint8_t>(overflowCount.load() + 1);
    if (count >= kOverflowPurgeCount) {
        overflowCount.store(0);
        if (RawByteBuffer* buffer = writer ? writer->GetBuffer() : nullptr)
            buffer->Reset();
        MainWindowHolder::Post(WM_HW_OVERFLOW, 0, 0);
        Report(LOG_ALARM, kPurgeText, false, true);
        return;
    }
    overflowCount.store(count);
    MainWindowHolder::Post(WM_HW_OVERFLOW, 0, 0);
}

void CWorkerThread::ReadPass()
{
    SettingsStore& s = Settings();
    const bool sdi = s.GetSdiMode();
    const bool iq = s.GetIqMode();
    const bool dab = s.GetDabMode();
    const bool debug2 = App().debug2.load();

    for (int i = 0; i < kReadsPerPass; ++i) {
        RawByteBuffer* buffer = writer ? writer->GetBuffer() : nullptr;
        // A buffer whose allocation failed is as unusable as none at all.
        if (!buffer || !buffer->Allocated()) {
            if (bufferFailures.ShouldReport(0))
                Report(LOG_ALARM, kNoBufferText, false, true);
            return;
        }
        bufferFailures.Clear();

        std::int32_t offered = 0;
        std::uint8_t* space = buffer->GetWriteBuffer(offered);
        if (!space)
            return; // full: the input's own FIFO takes up the slack

        std::int32_t length = std::min(offered, kReadLength);
        const VzResult result = input->ReadData(space, length);
        if (result != VOREZ_OK) {
            if (sdi) {
                const bool show = App().appState.load() != APP_STOPPING;
                const bool log = result != VOREZ_E_TIMEOUT;
                if ((show || log) && readFailures.ShouldReport(result))
                    Report(LOG_ALARM, TempString("Error: failed to read SDI frame (%s)", VzResultName(result)), show,
                           log);
                return;
            }
            if (readFailures.ShouldReport(result))
                Report(LOG_ALARM, TempString("Error: failed to read data (%s)", VzResultName(result)), true, true);
            continue;
        }
        readFailures.Clear();
        length = std::clamp(length, 0, offered);
        if (length > 0) {
            buffer->Commit(space, length);
            bytesRead.fetch_add(static_cast<std::uint64_t>(length));
        }
        if (!debug2)
            continue;
        if (sdi) {
            const auto now = os::GetSystemClock().Now();
            const std::time_t t = std::chrono::system_clock::to_time_t(now);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
            std::tm local{};
            localtime_r(&t, &local);
            Report(LOG_INFO,
                   TempString("Read SDI frame: %d bytes (%02d:%02d:%02d.%03d)", length, local.tm_hour, local.tm_min,
                              local.tm_sec, static_cast<int>(ms)),
                   false, true);
        } else if (iq) {
            Report(LOG_INFO, TempString("Read %d bytes in IQ mode", length), false, true);
        } else if (dab) {
            Report(LOG_INFO, TempString("Read %d bytes in DAB mode", length), false, true);
        } else if (length > 0) {
            Report(LOG_INFO, TempString("Read %d bytes in ASI mode", length), false, true);
        }
    }
}

// ---------------------------------------------------------------------------
// Messages

int CWorkerThread::HandleMessage(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    ThreadMessage message;
    message.id = id;
    message.wParam = wParam;
    message.lParam = lParam;
    return OnMessage(message);
}

int CWorkerThread::OnMessage(ThreadMessage& message)
{
    switch (message.id) {
    case WM_START_RECORDING:
        return OnStartRecording();
    case WM_STOP_RECORDING:
        return OnStopRecording();
    case WM_SELECT_ADAPTER:
        return OnSelectAdapter(static_cast<std::int32_t>(message.wParam));
    case WM_GET_BUFFER_LOAD:
        return OnGetBufferLoad(FromPayloadWord<std::int32_t>(message.lParam));
    case WM_DURATION_ELAPSED:
        if (writer)
            writer->SetDurationReached(FromPayloadWord<std::int64_t>(message.wParam));
        else
            delete FromPayloadWord<std::int64_t>(message.wParam);
        return 0;
    case WM_SET_RECORD_START_TIME:
        if (fileManager)
            fileManager->SetRecordStartTime(App().recordStartTime.load());
        return 0;
    case WM_PARSE_PID_FILTER:
        return OnParsePidFilter();
    case WM_RESET_FILE_INDEX:
        return OnResetFileIndex();
    case WM_RESTART_FILE_WRITING:
        return OnRestartFileWriting();
    case WM_WRITER_STOPPED:
        return OnWriterStopped(message.wParam, message.lParam);
    case WM_OLD_FILE_DELETED:
        if (writer)
            writer->SubtractBytes(FromPayloadWord<std::uint64_t>(message.wParam));
        return 0;
    default:
        return -1;
    }
}

int CWorkerThread::OnStartRecording()
{
    SettingsStore& s = Settings();
    bool ok = input && input->Attached() && writer;
    if (ok) {
        // Network and DAB inputs are already receiving, unless a run that
        // ended by itself stopped them.
        if (!AlwaysReceiving() || !input->IsReceiving())
            ok = input->StartReception(s.GetResetInputOnStart());
        // The writer thread is not writing yet (the flag is off), so the
        // first file is opened from here.
        if (ok)
            ok = writer->StartRecording();
    }
    s.SetRecordingActive(ok);
    if (ok) {
        readFailures.Clear();
        bytesRead.store(0);
        MainWindowHolder::Post(WM_RECORDING_STARTED, 0, 0);
        Report(LOG_INFO, kStartedText, true, true);
    } else {
        MainWindowHolder::Post(WM_RECORDING_STOPPED, 0, 0);
        Report(LOG_ALARM, kStartFailedText, true, true);
    }
    return 0;
}

int CWorkerThread::OnStopRecording()
{
    SettingsStore& s = Settings();
    if (input && input->Attached() && !AlwaysReceiving())
        input->StopReception(true);
    s.SetRecordingActive(false);
    auto current = std::make_unique<std::uint64_t>(0);
    auto earlier = std::make_unique<std::uint64_t>(0);
    // The writer writes what is buffered and closes the file on its thread.
    if (writer)
        writer->StopRecording(current.get(), earlier.get());
    MainWindowHolder::Post(WM_RECORDING_STOPPED, ToPayloadWord(earlier.release()), ToPayloadWord(current.release()));
    Report(LOG_INFO, kStoppedText, false, true);
    return 0;
}

int CWorkerThread::OnSelectAdapter(std::int32_t index)
{
    if (!input)
        return 1;
    if (input->Attached())
        input->StopReception(false);
    // An index outside the list would select whatever lies beyond it.
    if (index < 0 || index >= input->InputPortCount())
        return 1;
    if (!input->SelectAdapter(index))
        return 1;
    App().adapterIndex.store(index);
    return 0;
}

int CWorkerThread::OnRestartFileWriting()
{
    if (writer)
        writer->RequestNextFile();
    Settings().SetRecordingActive(true);
    MainWindowHolder::Post(WM_RECORDING_STARTED, 0, 0);
    Report(LOG_INFO, kStartedText, true, true);
    return 0;
}

int CWorkerThread::OnWriterStopped(std::uint64_t earlierBytes, std::uint64_t currentBytes)
{
    MainWindowHolder::Post(WM_RECORDING_STOPPED, earlierBytes, currentBytes);
    // Every input stops, network and DAB inputs too; the next start of a
    // recording starts them again.
    if (input && input->Attached())
        input->StopReception(false);
    Settings().SetRecordingActive(false);
    return 0;
}

int CWorkerThread::OnResetFileIndex()
{
    SettingsStore& s = Settings();
    s.SetFileIndex(s.GetMaxFiles() != 0 ? 1 : 0);
    MainWindowHolder::Post(WM_FILE_TIME_RESET, 0, 0);
    if (fileManager)
        fileManager->StoreFileIndex();
    return 0;
}

int CWorkerThread::OnGetBufferLoad(std::int32_t* percent)
{
    RawByteBuffer* buffer = writer ? writer->GetBuffer() : nullptr;
    if (percent)
        *percent = buffer ? buffer->GetFillPercent() : 0;
    return 0;
}

int CWorkerThread::OnParsePidFilter()
{
    if (!writer)
        return 0;
    return ApplyPidFilterExpression(Settings().GetPidFilterString(), writer->GetPidFilter());
}
