/*
 * Sets up a port for SDI and reads whole frames from it. Init attaches, lets the device choose the
 * polarity and sets a first IO standard; StartReception in the base class can then replace that
 * with the detected one. Reads depend on the scaling setting, which is asked afresh each time.
 */
#include "engine/receivers/SdiReceiver.h"

#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>
#include <vorez/VzVidStdInfo.h>

namespace {
// Only a starting value, since the video standard of the signal is not known before detection.
constexpr int kSdiSubValue = VZ_VIDSTD_625I50;
}

CSdiReceiver::CSdiReceiver(ReceiverContext& context) : CReceiver("SDI", RX_TYPE_SDI, context) {}

bool CSdiReceiver::Init()
{
    if (!AttachToSelectedPort())
        return false;
    VzResult r = channel.SetPolarityControl(VZ_POLARITY_AUTO);
    // A port without polarity control is still usable, so "not supported" counts as success. Any
    // other failure gives the port back.
    if (r != VOREZ_OK && r != VOREZ_E_NOT_SUPPORTED) {
        channel.Detach(VZ_DETACH_INSTANT);
        return false;
    }
    return SetIoConfigSdi();
}

bool CSdiReceiver::SetIoConfigSdi()
{
    VzResult r = channel.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_SDI, kSdiSubValue, -1, -1);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set IO configuration as SDI (%s ,fmt %d sub %d)", VzResultName(r),
                               VZ_IOCONFIG_SDI, kSdiSubValue)
                        .str());
        return false;
    }
    return true;
}

bool CSdiReceiver::SetReceptionMode(int mode, const std::string& displayName)
{
    VzResult r = channel.SetRxMode(mode);
    if (r != VOREZ_OK) {
        Alarm(
            true,
            TempString("Error: failed to set SDI reception mode %s (%s)", displayName.c_str(), VzResultName(r)).str());
        return false;
    }
    Info(true, TempString("SDI reception mode set: %s", displayName.c_str()).str());
    return true;
}

VzResult CSdiReceiver::Read(void* buffer, int& length)
{
    ReadFifoLoadForRead();
    const int scaling = ctx.SdiScaling();
    if (scaling == 1 || scaling == 2) {
        // Scaled frames are not recorded; say so once, not at every read.
        if (scaledRefusals.ShouldReport())
            Warning(true, "Scaled SDI capture cannot be recorded: no frame is read");
        length = 0;
        return RX_REFUSED;
    }
    // Ends the run of refusals, so that a later change back to scaled capture is reported again.
    scaledRefusals.Clear();
    // Waits up to 200 ms for a frame, and the caller's receiver lock is held during that time.
    return channel.ReadFrame(buffer, length, kFrameTimeoutMs);
}

bool CSdiReceiver::GetTsRate(std::int64_t& rate)
{
    // The rate is the nominal one of the configured standard, not a measurement. The 3G and 12G
    // values do not fit into 32 bits: 2,970,000,000 is above 2,147,483,647.
    switch (ctx.IoStandard()) {
    case VZ_IOCONFIG_SDI:
        rate = 270000000;
        break;
    case VZ_IOCONFIG_HDSDI:
        rate = 1485000000;
        break;
    case VZ_IOCONFIG_3GSDI:
        rate = 2970000000LL;
        break;
    case VZ_IOCONFIG_12GSDI:
        rate = 11880000000LL;
        break;
    default:
        break;
    }
    return true;
}
