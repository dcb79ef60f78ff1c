/*
 * Turns a port into a demodulator input, applies demodulation parameters, tunes and reads the
 * received data. Init comes first, as it attaches the channel the other methods work on. Setting a
 * receive mode in ConfigureDemod leaves reception idle, so starting it is a separate step for the
 * caller or a derived class.
 */
#include "engine/receivers/DemodReceiver.h"

#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>
#include <vorez/VzDevice.h>

#include <algorithm>

bool CDemodReceiver::Init()
{
    // A channel still attached from an earlier Init is released before the port is configured and
    // attached anew.
    if (channel.IsAttached())
        channel.Detach(VZ_DETACH_INSTANT);

    VzDevice& device = ctx.Device();
    const int port = ctx.PortNumber();
    int direction = 0;
    device.GetIoDirection(port, direction);
    // A port that is already an input is not reconfigured. Otherwise the direction is set first
    // and the IO standard only if that succeeded, so r holds the first failure.
    if ((direction & VZ_IODIR_INPUT) == 0) {
        VzResult r = device.SetIoConfig(port, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_INPUT, VZ_IOCONFIG_INPUT, -1, -1);
        if (r == VOREZ_OK)
            r = device.SetIoConfig(port, VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_DEMOD, -1, -1, -1);
        if (r != VOREZ_OK) {
            Alarm(true, TempString("Error: failed to set IO standard as Demodulation (%s)", VzResultName(r)).str());
            return false;
        }
    }

    if (!AttachToSelectedPort())
        return false;
    // Reception goes idle first, so that no new data enters the FIFO while it and the flags are
    // cleared.
    channel.SetRxControl(VZ_RXCTRL_IDLE);
    channel.ClearFifo();
    channel.ClearFlags(VZ_RX_FLAG_ALL);
    return true;
}

bool CDemodReceiver::ConfigureDemod(const VzDemodPars& parameters, const std::string& displayName, int receiveMode)
{
    const char* name = displayName.c_str();
    VzResult r = channel.CheckDemodPars(parameters);
    if (r != VOREZ_OK)
        Alarm(
            true,
            TempString("Error: failed to check %s demodulation parameters validity (%s)", name, VzResultName(r)).str());

    channel.Reset(VZ_RST_FULL);

    r = channel.SetDemodControl(parameters);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set %s demodulation mode (%s)", name, VzResultName(r)).str());
        return false;
    }
    Info(true, TempString("%s demodulation mode successfully set", name).str());

    // Zero or a negative value means that the caller wants no receive mode set.
    if (receiveMode <= 0)
        return true;
    r = channel.SetRxMode(receiveMode);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set MP2 reception mode to demodulator (%s)", VzResultName(r)).str());
        return false;
    }
    channel.SetRxControl(VZ_RXCTRL_IDLE);
    return true;
}

bool CDemodReceiver::SetTunerFrequency(std::int64_t frequencyHz)
{
    VzResult r = channel.SetTunerFrequency(frequencyHz, -1);
    // Matches "%lld" on platforms where std::int64_t is long.
    const long long hz = frequencyHz;
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set tuner frequency  to %lld Hz (%s)", hz, VzResultName(r)).str());
        return false;
    }
    Info(true, TempString("Tuner frequency set to %lld Hz", hz).str());
    return true;
}

VzResult CDemodReceiver::ReadAvailable(void* buffer, int& length, int unit)
{
    const int load = ReadFifoLoadForRead();
    // Clamps to what is waiting and rounds down to whole units: length 1000, load 507 and unit 188
    // give 507 / 188 * 188 = 376. A negative length counts as 0; unit must not be zero.
    const int n = std::min(std::max(length, 0), load) / unit * unit;
    length = n;
    // Less than one unit waiting is no error: the caller gets VOREZ_OK and must look at length.
    if (n == 0)
        return VOREZ_OK;
    VzResult r = channel.Read(buffer, n);
    if (r != VOREZ_OK)
        length = 0; // nothing usable was delivered
    return r;
}
