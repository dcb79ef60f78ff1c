#pragma once
// Base of every receiver: owns the input channel of one port and does what
// is the same for every input kind (start, stop, reset, detach, overflow,
// draining the FIFO, status queries). The adapter manager calls a receiver
// under its receiver lock only, so a receiver takes no lock of its own.

#include "engine/receivers/ReceiverContext.h"
#include "engine/threads/RepeatedFailure.h"

#include <vorez/VzInpChannel.h>
#include <vorez/VzResult.h>
#include <vorez/VzStatistic.h>

#include <cstdint>
#include <memory>
#include <string>

enum ReceiverType : int {
    RX_TYPE_ASI = 0,
    RX_TYPE_IP = 1,
    RX_TYPE_RF = 2,
    RX_TYPE_SDI = 3,
    RX_TYPE_IQ = 4,
    RX_TYPE_DAB = 5,
    RX_TYPE_SPI = 6,
    RX_TYPE_ENC = 7,
};

// The program's own refusal of an operation that would otherwise return a
// device-library result code.
inline constexpr VzResult RX_REFUSED = 4096;

class CReceiver {
public:
    static constexpr int kReadBufferSize = 8388608;

    // The receiver of a type, neither attached nor receiving; nullptr (and an
    // alarm in the message log) for a type outside 0 to 7. The caller owns it.
    static CReceiver* CreateByType(int type, ReceiverContext& context);

    virtual ~CReceiver();
    CReceiver(const CReceiver&) = delete;
    CReceiver& operator=(const CReceiver&) = delete;

    // length: capacity in, bytes delivered out.
    virtual VzResult Read(void* buffer, int& length) = 0;
    virtual bool Init() = 0;
    virtual bool GetTsRate(std::int64_t& rate) = 0;
    // count: capacity in, entries out.
    virtual bool GetStatistics(VzStatistic* statistics, int& count);
    virtual bool DetectIoStandard(int& value, int& subValue);

    bool StartReception(bool fullReset);
    bool StopReception(bool fifoReset);
    bool ResetChannel();
    void Detach();
    bool CheckOverflow();
    void DrainFifo();
    bool GetDemodControl(int& value0, int& value1, int& value2, int& value3);
    bool GetInputStatus(int& packetSizeCode, bool& locked);
    // Detaches the channel from its port (instant detach), without a reset
    // first, so that the device's configuration of the port can change;
    // true when it is detached or was not attached.
    bool DetachChannel();
    // The port's stream status (VZ_STREAMID_*) and stream id; only device
    // type 122 answers. Not reported: the window asks twice a second.
    VzResult GetStreamIdStatus(int& status, int& streamId);

    bool IsReceiving() const { return receiving; }
    const std::string& GetName() const { return name; }
    ReceiverType GetType() const { return type; }
    VzInpChannel& Channel() { return channel; }

protected:
    CReceiver(const char* kindName, ReceiverType kind, ReceiverContext& context);

    void Report(LogLevel level, bool toStatusBar, const std::string& text);
    void Info(bool toStatusBar, const std::string& text) { Report(LOG_INFO, toStatusBar, text); }
    void Warning(bool toStatusBar, const std::string& text) { Report(LOG_WARN, toStatusBar, text); }
    void Alarm(bool toStatusBar, const std::string& text) { Report(LOG_ALARM, toStatusBar, text); }

    // Attaches the channel to the selected port, exclusively and not as a
    // probe; reports a failure as the attach alarm.
    bool AttachToSelectedPort();
    // Reads the FIFO load for a read; 0 when the query fails. A failure that
    // repeats with the same code is reported once.
    int ReadFifoLoadForRead();

    // One attempt of a repeated device call: true when its result is a
    // failure unlike the last one reported at the same place.
    static bool ShouldReport(RepeatedFailure<VzResult>& failures, VzResult result)
    {
        return failures.Track(result != VOREZ_OK, result);
    }

    VzInpChannel channel;
    bool receiving = false;
    std::string name;
    std::unique_ptr<std::uint8_t[]> readBuffer;

    ReceiverContext& ctx;
    ReceiverType type;
    RepeatedFailure<VzResult> fifoLoadFailures;
    RepeatedFailure<VzResult> flagsFailures;
};
