/*
 * Sets up transport-stream ports and reads them in whole multiples of kReadUnit. Read works out
 * how much may be taken and hands the transfer to ReadUnits, which a derived kind can replace.
 */
#include "engine/receivers/TsReceiver.h"

#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>

#include <algorithm>

VzResult CTsReceiver::Read(void* buffer, int& length)
{
    const int load = ReadFifoLoadForRead();
    // Too little data is not an error: the caller gets VOREZ_OK with length 0 and has to try again
    // later.
    if (load < kReadUnit) {
        if (ctx.Debug2())
            Info(false, TempString("Not enough data to read (Load: %d / Minimum: %d)", load, kReadUnit).str());
        length = 0;
        return VOREZ_OK;
    }
    // Both limits are rounded down to whole units: a load of 2.5 units and room for 4 gives a
    // length of 2 units, with space still 4. A negative capacity counts as 0.
    const int space = std::max(length, 0) / kReadUnit * kReadUnit;
    length = std::min(load, space) / kReadUnit * kReadUnit;
    if (length == 0)
        return VOREZ_OK;
    VzResult r = ReadUnits(buffer, length, space);
    if (ShouldReport(readFailures, r))
        Alarm(false, TempString("Error: failed to Read (%s)", VzResultName(r)).str());
    if (r != VOREZ_OK)
        length = 0; // nothing usable was delivered
    return r;
}

VzResult CTsReceiver::ReadUnits(void* buffer, int& length, int) { return channel.Read(buffer, length); }

bool CTsReceiver::GetTsRate(std::int64_t& rate)
{
    int bps = 0;
    VzResult r = channel.GetTsRateBps(bps);
    rate = bps;
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to get input TS rate (%s)", VzResultName(r)).str());
        return false;
    }
    return true;
}

// Attaches first, as the settings go to the attached channel. RawMode is read only here, so a
// change of it takes effect at the next Init.
bool CTsReceiver::InitTsPort(int ioStandard, const char* kind)
{
    if (!AttachToSelectedPort())
        return false;
    VzResult r = channel.SetIoConfig(VZ_IOCONFIG_IOSTD, ioStandard, -1, -1, -1);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set IO standard as %s (%s)", kind, VzResultName(r)).str());
        return false;
    }
    r = channel.SetRxMode(ctx.RawMode() ? VZ_RXMODE_STRAW : VZ_RXMODE_ST188);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set %s reception mode (%s)", kind, VzResultName(r)).str());
        return false;
    }
    return true;
}
