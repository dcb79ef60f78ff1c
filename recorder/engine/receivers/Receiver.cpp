/*
 * Takes one input channel through its life, from attach through start, stop and draining to
 * detach, and turns library result codes into bools and messages. A derived Init must attach
 * first, since StartReception gives up on a channel that is not attached. The receiving flag links
 * the steps: a start while it is set stops the channel first, and a stop, a reset or a successful
 * detach clears it. A FIFO-load or flag query that keeps failing with the same code is reported
 * once, not at each poll.
 */
#include "engine/receivers/Receiver.h"

#include "engine/receivers/SdiIoStandard.h"
#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>
#include <vorez/VzDevice.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

const char* Name(VzResult r) { return VzResultName(r); }

} // namespace

// The read buffer is only a sink for drained data: not zero-filled, so that
// creating a receiver does not touch 8 MiB.
CReceiver::CReceiver(const char* kindName, ReceiverType kind, ReceiverContext& context)
    : name(kindName),
      readBuffer(std::make_unique_for_overwrite<std::uint8_t[]>(kReadBufferSize)),
      ctx(context),
      type(kind)
{
}

// The channel is still alive in the destructor body, so the port is released here for every
// derived kind.
CReceiver::~CReceiver() { Detach(); }

// The message log gets each text; toStatusBar only adds the status bar.
void CReceiver::Report(LogLevel level, bool toStatusBar, const std::string& text)
{
    ctx.Report(level, text, toStatusBar, true);
}

bool CReceiver::AttachToSelectedPort()
{
    const int port = ctx.PortNumber();
    VzResult r = channel.AttachToPort(ctx.Device(), port, true, false);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to attach to port %d of %d (%s)", port, ctx.DeviceType(), Name(r)).str());
        return false;
    }
    return true;
}

// A failed query and a negative load both give 0, so the caller sees an empty FIFO and not an
// error.
int CReceiver::ReadFifoLoadForRead()
{
    int load = 0;
    VzResult r = channel.GetFifoLoad(load);
    if (ShouldReport(fifoLoadFailures, r))
        Info(false, TempString("Error: failed to get FIFO load (%s)", Name(r)).str());
    return r == VOREZ_OK ? std::max(load, 0) : 0;
}

// The order matters: after any reset, flags and FIFO are cleared so that neither an old overflow
// nor old data counts towards the new reception, and only then is the channel set to receive. A
// failure to clear the FIFO is reported but does not stop the start.
bool CReceiver::StartReception(bool fullReset)
{
    if (receiving)
        StopReception(true);
    if (fullReset)
        ResetChannel();
    if (!channel.IsAttached())
        return false;

    VzResult r = channel.ClearFlags(VZ_RX_FLAG_ALL);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to Clear Flags (%s)", Name(r)).str());
        receiving = false;
        return false;
    }
    r = channel.ClearFifo();
    if (r != VOREZ_OK)
        Alarm(true, TempString("Error: failed to Clear Fifo (%s)", Name(r)).str());

    int control = VZ_RXCTRL_IDLE;
    // A channel whose control cannot be read is treated as idle. Detection runs only on an idle
    // channel, and the result is set here only for the SDI kinds, where the sub-value is the video
    // standard.
    if (channel.GetRxControl(control) != VOREZ_OK || control == VZ_RXCTRL_IDLE) {
        int value = ctx.IoStandard();
        int subValue = ctx.IoSubStandard();
        if (DetectIoStandard(value, subValue) && IsSdiIoStandard(value)) {
            r = channel.SetIoConfig(VZ_IOCONFIG_IOSTD, value, subValue, -1, -1);
            if (r != VOREZ_OK) {
                Alarm(true, TempString("Error: failed to start input channel (%s)", Name(r)).str());
                receiving = false;
            }
        }
    }

    r = channel.SetRxControl(VZ_RXCTRL_RCV);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to start input channel (%s)", Name(r)).str());
        receiving = false;
        return false;
    }
    receiving = true;
    return true;
}

bool CReceiver::StopReception(bool fifoReset)
{
    // Cleared before the device is asked, so it is false even when the stop fails. Once the
    // channel is idle, a failed FIFO reset is only a warning and the call still returns true.
    receiving = false;
    VzResult r = channel.SetRxControl(VZ_RXCTRL_IDLE);
    if (r != VOREZ_OK) {
        Warning(false, TempString("Error: failed to stop input channel (%s)", Name(r)).str());
        return false;
    }
    if (fifoReset) {
        r = channel.Reset(VZ_RST_CHANNEL);
        if (r != VOREZ_OK)
            Warning(false, TempString("Error: failed to stop input channel and reset fifo (%s)", Name(r)).str());
    }
    return true;
}

bool CReceiver::ResetChannel()
{
    receiving = false;
    VzResult r = channel.Reset(VZ_RST_FULL);
    if (r != VOREZ_OK) {
        Warning(false, TempString("Could not reset the input channel (%s)", Name(r)).str());
        return false;
    }
    return true;
}

void CReceiver::Detach()
{
    if (!channel.IsAttached())
        return;
    // A failed reset is only reported; the detach is tried all the same.
    ResetChannel();
    DetachChannel();
}

bool CReceiver::DetachChannel()
{
    if (!channel.IsAttached())
        return true;
    VzResult r = channel.Detach(VZ_DETACH_INSTANT);
    if (r != VOREZ_OK) {
        Alarm(false, TempString("Could not detach the input channel (%s)", Name(r)).str());
        return false;
    }
    // The instant detach idles the channel.
    receiving = false;
    return true;
}

VzResult CReceiver::GetStreamIdStatus(int& status, int& streamId)
{
    return channel.GetStreamIdStatus(status, streamId);
}

bool CReceiver::CheckOverflow()
{
    int status = 0;
    int latched = 0;
    VzResult r = channel.GetFlags(status, latched);
    if (ShouldReport(flagsFailures, r))
        Warning(false, TempString("Error: failed to get status flags (%s)", Name(r)).str());
    if (r != VOREZ_OK) {
        status = 0;
        latched = 0;
    }
    // The latched flags show an overflow that came and went between two calls. Clearing just the
    // flags read makes it count once and leaves a different flag, latched in the meantime, for the
    // next call.
    channel.ClearFlags(latched);
    return ((status | latched) & VZ_RX_FLAG_FIFO_OVF) != 0;
}

void CReceiver::DrainFifo()
{
    int maxSize = 0;
    int load = 0;
    channel.GetMaxFifoSize(maxSize);
    channel.GetFifoLoad(load);
    // Above nine tenths full the FIFO is cleared instead of read: with a maximum of 10,000,000
    // bytes, a load of 9,000,001 is cleared, while 9,000,000 is read, up to 8 MiB per call. The
    // sum is done in 64 bits because maxSize times 9 leaves int32 above 238,609,294.
    if (static_cast<std::int64_t>(load) > static_cast<std::int64_t>(maxSize) * 9 / 10) {
        channel.ClearFifo();
        return;
    }
    const int n = std::min(load, kReadBufferSize);
    if (n > 0)
        channel.Read(readBuffer.get(), n);
}

// Works in two steps: the first call fills in which statistics exist and sets count, the second
// reads the values into those same entries.
bool CReceiver::GetStatistics(VzStatistic* statistics, int& count)
{
    VzResult r = channel.GetSupportedStatistics(count, statistics);
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to get input supported statistics (%s)", Name(r)).str());
        return false;
    }
    r = channel.GetStatistics(count, statistics);
    if (r != VOREZ_OK) {
        Alarm(false, TempString("Error: failed to get input statistics (%s)", Name(r)).str());
        return false;
    }
    return true;
}

bool CReceiver::DetectIoStandard(int& value, int& subValue)
{
    VzResult r = channel.DetectIoStd(value, subValue);
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to detect IO standard (%s)", Name(r)).str());
        return false;
    }
    // The configuration is written only when the detected pair differs from the configured one.
    // True means a standard was detected, whatever this write returned.
    if (value != ctx.IoStandard() || subValue != ctx.IoSubStandard())
        channel.SetIoConfig(VZ_IOCONFIG_IOSTD, value, subValue, -1, -1);
    return true;
}

bool CReceiver::GetDemodControl(int& value0, int& value1, int& value2, int& value3)
{
    VzResult r = channel.GetDemodControl(value0, value1, value2, value3);
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to get demodulation control (%s)", Name(r)).str());
        return false;
    }
    return true;
}

bool CReceiver::GetInputStatus(int& packetSizeCode, bool& locked)
{
    int clock = 0;
    int lock = 0;
    int reserved = 0;
    VzResult r = channel.GetStatus(packetSizeCode, clock, lock, reserved);
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to get input status (%s)", Name(r)).str());
        return false;
    }
    // Set only on success, so the caller's earlier value survives a failed query.
    locked = (lock == VZ_STATUS_LOCK);
    return true;
}
