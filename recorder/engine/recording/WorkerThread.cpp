/*
 * Moves received bytes from the input into the file writer's buffer and carries a recording from
 * start to end. OnStart starts the helper threads and links them. After that, messages switch the
 * recording-active setting, and OnIdle looks at this setting to choose between a read pass and
 * draining the input. The run number and runOpen tie a start to its end: the number goes into the
 * window messages, and runOpen keeps the end of a run from being reported twice. Starting turns
 * the setting on after the first file is open, and stopping turns it off before the writer is told
 * to finish.
 */
#include "engine/recording/WorkerThread.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "core/DeviceTypes.h"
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
// Serves for a missing buffer and for one whose memory could not be allocated.
constexpr const char* kNoBufferText = "Internal error in recording buffer. Please contact the support team.";
constexpr const char* kStartedText = "Recording started";
constexpr const char* kStartFailedText = "Recording failed to start. Check log file for details";
// A prefix: the writer's own OpenFailure text is appended, so this is used when the first file
// could not be opened.
constexpr const char* kStartFailedOnText = "Recording failed to start: ";
constexpr const char* kStoppedText = "Recording stopped";

} // namespace

// The manager is looked up at each call and not kept, so every forwarding method below follows
// `fixed` or else the shared instance.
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

// With nothing supplied, every collaborator that has a fallback takes it; the SNMP thread stays
// unset until SetSnmpLink.
CWorkerThread::CWorkerThread() : CWorkerThread(Collaborators{}) {}

// GetInstance is called just for the collaborators left null, so supplying one avoids touching its
// shared instance. Nothing is copied for settings and app: they are bound to the caller's objects,
// which must outlive this thread.
CWorkerThread::CWorkerThread(const Collaborators& c)
    : VzBaseThread("W-Thread"),
      writer(c.writer ? c.writer : &CFileWritingThread::GetInstance()),
      fileManager(c.fileManager ? c.fileManager : &CFileManagementThread::GetInstance()),
      snmpThread(c.snmpThread),
      loggingThread(c.loggingThread ? c.loggingThread : &CLoggingThread::GetInstance()),
      input(c.input ? c.input : &adapterInput),
      settings(c.settings ? *c.settings : GetSettingsStore()),
      app(c.app ? *c.app : GetKelvraApp()),
      report(c.report)
{
}

CWorkerThread::~CWorkerThread()
{
    // The thread must not run on in a half-destroyed object.
    Stop();
    WaitUntilEnded();
}

// ---------------------------------------------------------------------------
// Start and stop

std::int64_t CWorkerThread::BufferSizeBytes(std::int32_t bufsizeOption, const std::optional<os::MemoryStatus>& memory)
{
    // An explicit size is returned as it is, without the limits below; 0 or a negative one still
    // ends up as one chunk in ChunkCount.
    if (bufsizeOption != -1)
        return bufsizeOption;
    // Stays the answer when the memory status could not be read.
    std::int64_t size = kMinBufferBytes;
    if (memory) {
        const std::uint64_t total = memory->totalPhysBytes;
        // A quarter of the memory while less than 60 percent is in use, else an eighth: 8 GiB at a
        // load of 60 gives 1 GiB before the limits apply.
        const std::uint64_t share = memory->memoryLoad < 60 ? total / 4 : total / 8;
        // The upper limit is applied while the value is still unsigned, so the cast cannot produce
        // a negative size.
        size = static_cast<std::int64_t>(std::min<std::uint64_t>(share, static_cast<std::uint64_t>(kMaxBufferBytes)));
    }
    return std::clamp(size, kMinBufferBytes, kMaxBufferBytes);
}

std::int32_t CWorkerThread::ChunkCount(std::int64_t sizeBytes)
{
    if (sizeBytes < 1)
        return 1;
    // Rounds up without adding to sizeBytes, which could overflow: exactly kChunkSize bytes give 1
    // chunk, one byte more gives 2.
    return static_cast<std::int32_t>((sizeBytes - 1) / RawByteBuffer::kChunkSize + 1);
}

// Must come before the thread starts: OnStart hands on the sink and starts the SNMP thread once,
// and a later call is not passed on.
void CWorkerThread::SetSnmpLink(WorkerSnmpThread* thread, SnmpTrapSink* trapSink)
{
    snmpThread = thread;
    snmpTrapSink = trapSink;
}

// A helper that fails does not end the sequence: the others are still started, and the result is
// true when all of them came up.
bool CWorkerThread::OnStart(void*, int, std::uint32_t)
{
    CFileManagementThread* manager = fileManager->Start(this);
    if (manager)
        manager->SetThreadName("FileManagementThread");
    // Set before the logging thread starts, so its first entries already find the sink.
    if (snmpTrapSink)
        loggingThread->SetSnmpSink(snmpTrapSink);
    CLoggingThread* logging = loggingThread->Start(this);
    if (logging)
        logging->SetThreadName("LoggingThread");
    // Without an SNMP link there is nothing to start.
    const bool snmpStarted = snmpThread ? snmpThread->Start(*this) : true;
    if (snmpThread && snmpStarted)
        snmpThread->NameThread("SnmpProcessingThread");

    // A configured size of -1 asks for one derived from the machine's memory.
    const std::int64_t size = BufferSizeBytes(app.bufferSizeBytes.load(), os::QueryMemoryStatus());
    CFileWritingThread* started = writer->Start(ChunkCount(size), 0, this);
    if (started)
        started->SetThreadName("FileWritingThread");

    if (manager) {
        // The writer and the file manager need each other, so they are linked in both directions,
        // once the manager is known to run.
        writer->SetFileManagementThread(manager);
        manager->SetFileWritingThread(writer);
    }
    overflowCount.store(0);
    return manager && logging && snmpStarted && started;
}

// The order matters: the writer is shut down while logging and file management still run, so the
// end of the run can be logged and the manager the writer was linked to is still there.
void CWorkerThread::OnStop()
{
    if (snmpThread)
        snmpThread->Stop();
    writer->Shutdown();
    // The program ends during a run: the log tells when it ended too.
    if (runOpen.exchange(false))
        report.Info(kStoppedText, false, true);
    loggingThread->Stop();
    fileManager->Stop();
}

// ---------------------------------------------------------------------------
// The read passes

bool CWorkerThread::AlwaysReceiving() { return input->GetDeviceType() == DEVICE_TYPE_NETWORK || settings.GetDabMode(); }

void CWorkerThread::OnIdle()
{
    if (input->Attached() && settings.GetRecordingActive()) {
        // Comes before the reads, so a purge drops older bytes and not those this pass is about to
        // add.
        CheckOverflow();
        ReadPass();
        return;
    }
    // Network and DAB inputs receive all the time; keep their FIFO from
    // overflowing while nothing is recorded.
    if (AlwaysReceiving())
        input->DrainReceiverFifo();
}

// Counts overflows up to kOverflowPurgeCount. Those before the last one are just posted to the
// window; the last one also empties the buffer, raises the alarm and starts the count again. A
// poll that finds none leaves the count as it is.
void CWorkerThread::CheckOverflow()
{
    if (!input->PollOverflow())
        return;
    const std::uint8_t count = static_cast<std::uint8_t>(overflowCount.load() + 1);
    if (count >= kOverflowPurgeCount) {
        overflowCount.store(0);
        // The writer may have no buffer; the count is reset and the alarm raised all the same.
        if (RawByteBuffer* buffer = writer->GetBuffer())
            buffer->Reset();
        MainWindowHolder::Post(WM_HW_OVERFLOW, 0, 0);
        report.Alarm(kPurgeText, false, true);
        return;
    }
    overflowCount.store(count);
    MainWindowHolder::Post(WM_HW_OVERFLOW, 0, 0);
}

void CWorkerThread::ReadPass()
{
    // The modes are read once, so all reads of a pass use the same ones even if a setting changes
    // meanwhile.
    const bool sdi = settings.GetSdiMode();
    const bool iq = settings.GetIqMode();
    const bool dab = settings.GetDabMode();
    const bool debug2 = app.debug2.load();
    // A frame is read whole, and a 2160p frame is larger than a chunk.
    const std::int32_t need = sdi ? std::max(kReadLength, writer->SdiFrameSpace()) : kReadLength;

    // The number of reads is bounded, so a steady stream cannot keep the thread in here.
    for (int i = 0; i < kReadsPerPass; ++i) {
        RawByteBuffer* buffer = writer->GetBuffer();
        // A buffer whose allocation failed is as unusable as none at all.
        if (!buffer || !buffer->Allocated()) {
            if (bufferFailures.ShouldReport())
                report.Alarm(kNoBufferText, false, true);
            return;
        }
        // A usable buffer ends the failure, so the next one is reported again.
        bufferFailures.Clear();

        std::int32_t offered = 0;
        std::uint8_t* space = buffer->GetWriteBuffer(offered, need);
        if (!space)
            return; // full: the input's own FIFO takes up the slack

        // Goes in as the room for the read and comes back as the number of bytes read.
        std::int32_t length = std::min(offered, need);
        const VzResult result = input->ReadData(space, length);
        if (result != VOREZ_OK) {
            if (sdi) {
                // A timeout is shown but not logged, and nothing is shown while the program is
                // stopping. A timeout during stopping is thus not reported at all, and
                // readFailures is not even asked.
                const bool show = app.appState.load() != APP_STOPPING;
                const bool log = result != VOREZ_E_TIMEOUT;
                if ((show || log) && readFailures.ShouldReport(result))
                    report.Alarm(TempString("Error: failed to read SDI frame (%s)", VzResultName(result)), show, log);
                // A failed SDI read ends the pass, while in the other modes the next round tries
                // again.
                return;
            }
            if (readFailures.ShouldReport(result))
                report.Alarm(TempString("Error: failed to read data (%s)", VzResultName(result)), true, true);
            continue;
        }
        readFailures.Clear();
        // The input's answer is held to the space really offered, so Commit never gets a negative
        // length or one past its end.
        length = std::clamp(length, 0, offered);
        // A read can succeed with no bytes; there is then nothing to commit or count.
        if (length > 0) {
            buffer->Commit(space, length);
            bytesRead.fetch_add(static_cast<std::uint64_t>(length));
        }
        if (!debug2)
            continue;
        // The first mode that is set names the read, so SDI goes before IQ and IQ before DAB.
        // Empty reads are left out just for ASI.
        if (sdi) {
            const auto now = os::GetSystemClock().Now();
            const std::time_t t = std::chrono::system_clock::to_time_t(now);
            // The part below a second, which the time_t lacks: 12345 ms since the epoch leaves
            // 345.
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
            std::tm local{};
            localtime_r(&t, &local);
            report.Info(TempString("Read SDI frame: %d bytes (%02d:%02d:%02d.%03d)", length, local.tm_hour,
                                   local.tm_min, local.tm_sec, static_cast<int>(ms)),
                        false, true);
        } else if (iq) {
            report.Info(TempString("Read %d bytes in IQ mode", length), false, true);
        } else if (dab) {
            report.Info(TempString("Read %d bytes in DAB mode", length), false, true);
        } else if (length > 0) {
            report.Info(TempString("Read %d bytes in ASI mode", length), false, true);
        }
    }
}

// ---------------------------------------------------------------------------
// Messages

int CWorkerThread::HandleMessage(int id, std::uint64_t wParam, std::uint64_t lParam)
{
    // Runs the handler directly on the calling thread, without a queue, and returns its result.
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
        return OnStartRecording(static_cast<std::uint32_t>(message.wParam));
    case WM_STOP_RECORDING:
        return OnStopRecording();
    case WM_SELECT_ADAPTER:
        return OnSelectAdapter(static_cast<std::int32_t>(message.wParam));
    case WM_GET_BUFFER_LOAD:
        // The word carries the address the percentage is written to, so it must stay valid until
        // the message is handled.
        return OnGetBufferLoad(FromPayloadWord<std::int32_t>(message.lParam));
    case WM_DURATION_ELAPSED:
        writer->SetDurationReached(FromPayloadWord<std::int64_t>(message.wParam));
        return 0;
    case WM_SET_RECORD_START_TIME:
        fileManager->SetRecordStartTime(app.recordStartTime.load());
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
        writer->SubtractBytes(FromPayloadWord<std::uint64_t>(message.wParam));
        return 0;
    default:
        // Tells the sender that the id is not known here.
        return -1;
    }
}

int CWorkerThread::OnStartRecording(std::uint32_t number)
{
    // Kept before anything can fail, because the failure message carries the number too.
    run = number;
    bool ok = input->Attached();
    std::string failure;
    if (ok) {
        // Network and DAB inputs are already receiving, unless a run that
        // ended by itself stopped them.
        if (!AlwaysReceiving() || !input->IsReceiving())
            ok = input->StartReception(settings.GetResetInputOnStart());
        // The writer thread is not writing yet (the flag is off), so the
        // first file is opened from here.
        if (ok && !writer->StartRecording()) {
            ok = false;
            failure = writer->OpenFailure();
        }
    }
    // This lets OnIdle begin to read, so it waits until the first file is open; a failed start
    // turns it off.
    settings.SetRecordingActive(ok);
    if (ok) {
        readFailures.Clear();
        bytesRead.store(0);
        runOpen = true;
        MainWindowHolder::Post(WM_RECORDING_STARTED, run, 0);
        report.Info(kStartedText, true, true);
    } else {
        // A failed start is told to the window as an end that carries just the run number. runOpen
        // is not set, so no stop is logged for it.
        MainWindowHolder::Post(WM_RECORDING_STOPPED, NewPayload<RunEnd>(RunEnd{run}), 0);
        // What the writer could not open is said here: the log may lie in
        // that same missing folder.
        report.Alarm(failure.empty() ? std::string(kStartFailedText) : kStartFailedOnText + failure, true, true);
    }
    return 0;
}

// The window is told at every call, but the log gets one entry per run. If the writer ends a run
// and a stop request follows, the second call finds runOpen already cleared and returns after
// posting.
void CWorkerThread::PostRunEnd(std::uint64_t earlierBytes, std::uint64_t currentBytes, const std::string& failure)
{
    const std::string stopped = failure.empty() ? std::string(kStoppedText) : kStoppedText + (": " + failure);
    MainWindowHolder::Post(WM_RECORDING_STOPPED,
                           NewPayload<RunEnd>(RunEnd{run, earlierBytes, currentBytes, failure.empty() ? "" : stopped}),
                           0);
    if (!runOpen.exchange(false))
        return;
    // The window shows a failure; the log keeps it as an alarm.
    if (failure.empty())
        report.Info(stopped, false, true);
    else
        report.Alarm(stopped, false, true);
}

int CWorkerThread::OnStopRecording()
{
    // Reception ends first, so no new data arrives while the writer finishes. Inputs that always
    // receive go on, and OnIdle drains them once the setting is off.
    if (input->Attached() && !AlwaysReceiving())
        input->StopReception(true);
    settings.SetRecordingActive(false);
    // Both totals start at 0, which is what is reported if the writer leaves them alone.
    auto current = std::make_unique<std::uint64_t>(0);
    auto earlier = std::make_unique<std::uint64_t>(0);
    // The writer writes what is buffered and closes the file on its thread.
    writer->StopRecording(current.get(), earlier.get());
    PostRunEnd(*earlier, *current);
    return 0;
}

// Returns 0 when the adapter was selected and 1 when not. Reception is stopped before the index is
// checked, so a refused index leaves it stopped as well.
int CWorkerThread::OnSelectAdapter(std::int32_t index)
{
    if (input->Attached())
        input->StopReception(false);
    // An index outside the list would select whatever lies beyond it.
    if (index < 0 || index >= input->InputPortCount())
        return 1;
    if (!input->SelectAdapter(index))
        return 1;
    // Stored after the selection succeeded, so a refused one leaves the earlier index in place.
    app.adapterIndex.store(index);
    return 0;
}

// Continues the current run in a new file: the run number, runOpen and the count of bytes read
// stay as they are.
int CWorkerThread::OnRestartFileWriting()
{
    writer->RequestNextFile();
    settings.SetRecordingActive(true);
    MainWindowHolder::Post(WM_RECORDING_STARTED, run, 0);
    report.Info(kStartedText, true, true);
    return 0;
}

int CWorkerThread::OnWriterStopped(std::uint64_t earlierBytes, std::uint64_t currentBytes)
{
    // Both words are taken over before anything else is done; a missing count is reported as 0.
    const auto earlier = TakePayload<std::uint64_t>(earlierBytes);
    const auto current = TakePayload<std::uint64_t>(currentBytes);
    // A file that could not be opened ended it: the failure is shown.
    PostRunEnd(earlier ? *earlier : 0, current ? *current : 0, writer->OpenFailure());
    // Every input stops, network and DAB inputs too; the next start of a
    // recording starts them again.
    if (input->Attached())
        input->StopReception(false);
    settings.SetRecordingActive(false);
    return 0;
}

int CWorkerThread::OnResetFileIndex()
{
    // Numbering begins at 1 when the number of files is limited and at 0 when it is not: a limit
    // of 5 gives 1, a limit of 0 gives 0.
    settings.SetFileIndex(settings.GetMaxFiles() != 0 ? 1 : 0);
    MainWindowHolder::Post(WM_FILE_TIME_RESET, 0, 0);
    // Comes after the setting is changed, so that the new index is the one in force when it is
    // stored.
    fileManager->StoreFileIndex();
    return 0;
}

int CWorkerThread::OnGetBufferLoad(std::int32_t* percent)
{
    if (percent)
        *percent = BufferLoadPercent();
    return 0;
}

std::int32_t CWorkerThread::BufferLoadPercent() const
{
    RawByteBuffer* buffer = writer->GetBuffer();
    // Without a buffer the load is 0, which the caller cannot tell from an empty buffer.
    return buffer ? buffer->GetFillPercent() : 0;
}

int CWorkerThread::OnParsePidFilter()
{
    // The expression is applied to the writer's own filter, and the result goes back to the sender
    // of the message.
    return ApplyPidFilterExpression(settings.GetPidFilterString(), writer->GetPidFilter());
}
