#pragma once
// The input channel of one port: attach, configure, receive, read, status.
// Each call on an attached channel is atomic, so one thread may read while
// others query status; attaching and detaching must not overlap other calls
// on the same object. Detaches in the destructor.

#include <cstdint>
#include <memory>

#include <vorez/VzDemodPars.h>
#include <vorez/VzResult.h>
#include <vorez/VzStatistic.h>
#include <vorez/VzStreamSel.h>

class VzDevice;
struct VzTsIpPars;
namespace vzsim {
struct Port;
}

class VzInpChannel {
public:
    VzInpChannel();
    ~VzInpChannel();
    VzInpChannel(const VzInpChannel&) = delete;
    VzInpChannel& operator=(const VzInpChannel&) = delete;

    // Attach to a port of an attached device. Exclusive access refuses a port
    // that another channel (or another program) holds with VOREZ_E_IN_USE; a
    // probe attach reads status only and never holds the port.
    // VOREZ_E_ATTACHED when this channel is attached already.
    VzResult AttachToPort(VzDevice& device, int portNumber, bool wantExclusive = true, bool probeOnly = false);
    // VZ_DETACH_*. VOREZ_E_NOT_ATTACHED when not attached.
    VzResult Detach(int mode);
    bool IsAttached() const;

    // IO configuration of the port (group VZ_IOCONFIG_*, value, sub-value;
    // p1 and p2 reserved, -1). Setting the value it has already is a no-op.
    VzResult SetIoConfig(int group, int value, int subValue, std::int64_t p1 = -1, std::int64_t p2 = -1);
    VzResult GetIoConfig(int group, int& value, int& subValue);

    // Receive mode (VZ_RXMODE_*); refused with VOREZ_E_INVALID_MODE when the
    // port's current IO standard does not allow it.
    VzResult SetRxMode(int mode);
    VzResult GetRxMode(int& mode);
    // Receive control VZ_RXCTRL_IDLE / VZ_RXCTRL_RCV.
    VzResult SetRxControl(int control);
    VzResult GetRxControl(int& control);

    // Status and latched flags (VZ_RX_FLAG_*). The status word shows the
    // overflow while the FIFO is full; the latched word keeps it until cleared.
    VzResult GetFlags(int& status, int& latched);
    VzResult ClearFlags(int latchedMask);

    // FIFO: bytes waiting, its size, emptying it.
    VzResult GetFifoLoad(int& load);
    VzResult GetMaxFifoSize(int& size);
    VzResult ClearFifo();
    // VZ_RST_CHANNEL empties the FIFO; VZ_RST_FULL also clears the flags and
    // sets receive control idle. Configuration (IO, receive mode, demodulation,
    // frequency, IP, stream selection) is kept.
    VzResult Reset(int mode);

    // Reads exactly numBytes. When fewer are waiting it waits for them (real
    // time) up to about a second more than they need to arrive, then gives
    // VOREZ_E_TIMEOUT and reads nothing; under a test-driven clock it does not
    // wait. Negative or oversized requests give VOREZ_E_INVALID_ARG.
    VzResult Read(void* buffer, int numBytes);
    // Reads whole units of unitBytes: what is waiting, and what arrives
    // within timeoutMs while the buffer is not full; a network port receives
    // that straight into the buffer. size: capacity in, bytes read out (0
    // when not one unit came, which is no failure). Under a test-driven clock
    // it does not wait. VOREZ_E_INVALID_ARG for a null buffer, a negative
    // size or a unit below 1.
    VzResult ReadAvailable(void* buffer, int& size, int unitBytes, int timeoutMs);
    // Reads one whole frame (SDI). size: buffer capacity in, frame size out.
    // VOREZ_E_TIMEOUT when no frame arrived within timeoutMs;
    // VOREZ_E_BUF_TOO_SMALL when the frame does not fit (nothing is read).
    VzResult ReadFrame(void* buffer, int& size, int timeoutMs);

    // Detected IO standard and sub-value (SDI: 31/32/40/47 and the video
    // standard; ASI 34 with -1). VOREZ_E_NOT_LOCKED when no signal.
    VzResult DetectIoStd(int& value, int& subValue);
    // Input status: packet-size code (VZ_PCKSIZE_*), clock detected (1/0),
    // lock (VZ_STATUS_LOCK / NOLOCK) and a reserved value (0).
    VzResult GetStatus(int& packetSize, int& clockDetected, int& lock, int& reserved);
    // Transport-stream rate of the input in bit/s (0 while no signal).
    VzResult GetTsRateBps(int& rate);

    // count: capacity in, number out; writes id, subId (-1) and value type of
    // each supported statistic. VOREZ_E_BUF_TOO_SMALL when capacity is short.
    VzResult GetSupportedStatistics(int& count, VzStatistic* stats);
    // Fills result and value of each entry by id and subId. Per entry: an id
    // the port lacks gives VOREZ_E_NOT_SUPPORTED, a sub-id that names no PLP
    // or layer VOREZ_E_INVALID_ARG, a value that needs lock VOREZ_E_NOT_LOCKED.
    VzResult GetStatistics(int count, VzStatistic* stats);

    // Demodulation parameters: validity check, set, get.
    VzResult CheckDemodPars(const VzDemodPars& pars);
    VzResult SetDemodControl(const VzDemodPars& pars);
    VzResult GetDemodControl(VzDemodPars& pars);
    // The four demodulation-control values: modulation type as received,
    // code rate (satellite) or J.83 annex (cable), sample rate (IQ) or symbol
    // rate, bandwidth code. VOREZ_E_NOT_CONFIGURED before SetDemodControl.
    VzResult GetDemodControl(int& modType, int& value1, int& value2, int& value3);

    // Tuner frequency in Hz; reserved -1. VOREZ_E_INVALID_FREQ out of range.
    VzResult SetTunerFrequency(std::int64_t frequencyHz, std::int64_t reserved = -1);
    VzResult GetTunerFrequency(std::int64_t& frequencyHz);

    // IP reception parameters (IP ports only).
    VzResult SetIpPars(const VzTsIpPars& pars);
    VzResult GetIpPars(VzTsIpPars& pars);

    // Stream selection. GetStreamSelection reads the selection of the given
    // type (VZ_STREAMSEL_*); an automatic PLP reads back as the PLP in use.
    VzResult SetStreamSelection(const VzStreamSelPars& sel);
    VzResult GetStreamSelection(int type, VzStreamSelPars& sel);

    // LNB supply (mode VZ_LNB_MODE_NORMAL), voltage (VZ_LNB_13V / 18V), tone.
    VzResult LnbEnable(bool enable, int mode);
    VzResult LnbSetVoltage(int level);
    VzResult LnbEnableTone(bool enable);
    VzResult LnbGetState(bool& enabled, int& level, bool& tone);

    // SDI polarity control (VZ_POLARITY_*).
    VzResult SetPolarityControl(int polarity);

    // Stream-id status (VZ_STREAMID_*) and stream id; only device type 122
    // answers, others give VOREZ_E_NOT_SUPPORTED.
    VzResult GetStreamIdStatus(int& status, int& streamId);

    // Port number of the attached port; -1 when not attached.
    int PortNumber() const;

private:
    std::shared_ptr<vzsim::Port> port;
    bool exclusive = false;
    bool probe = false;
};
