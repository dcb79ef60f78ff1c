/*
 * Receives DAB through the demodulator handling of CDemodReceiver and uses the channel's stream
 * selection to choose between the whole ensemble as ETI and a single service. ConfigureDemod sets
 * the demodulator, starts reception and selects ETI, in that order, and stops at the first step
 * that fails; the two Select methods change the selection later.
 */
#include "engine/receivers/DabReceiver.h"

#include "engine/threads/TempString.h"

#include <vorez/VzConstants.h>
#include <vorez/VzStreamSel.h>

#include <algorithm>

namespace {
VzStreamSelPars EtiSelection()
{
    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_DAB_ETI;
    return sel;
}
} // namespace

CDabReceiver::CDabReceiver(ReceiverContext& context) : CReceiver("DAB", RX_TYPE_DAB, context) {}

bool CDabReceiver::ConfigureDemod(const VzDemodPars& parameters, const std::string& displayName, int /*receiveMode*/)
{
    if (!CDemodReceiver::ConfigureDemod(parameters, displayName, VZ_RXMODE_STRAW))
        return false;
    if (!StartReception(false)) {
        Alarm(true, "Error: failed to start DAB reception");
        return false;
    }
    VzResult r = channel.SetStreamSelection(EtiSelection());
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to set default stream selection (%s)", VzResultName(r)).str());
        return false;
    }
    return true;
}

bool CDabReceiver::SelectEtiStream()
{
    VzResult r = channel.SetStreamSelection(EtiSelection());
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to select DAB ETI stream (%s)", VzResultName(r)).str());
        return false;
    }
    return true;
}

bool CDabReceiver::SelectService(const std::int32_t (&selection)[6])
{
    VzStreamSelPars sel;
    sel.type = VZ_STREAMSEL_DAB;
    // Copies the record's values in their order without a size check, so raw must have room for
    // all six.
    std::copy(std::begin(selection), std::end(selection), sel.u.raw);
    VzResult r = channel.SetStreamSelection(sel);
    if (r != VOREZ_OK) {
        Alarm(true, TempString("Error: failed to select DAB stream (%s)", VzResultName(r)).str());
        return false;
    }
    return true;
}

// Delivers whole groups of 4 bytes: with 1003 bytes waiting and a larger buffer, 1000 are read.
VzResult CDabReceiver::Read(void* buffer, int& length) { return ReadAvailable(buffer, length, 4); }

bool CDabReceiver::GetTsRate(std::int64_t& rate)
{
    // Option 0 uses the constant ETI rate without asking the channel. Otherwise the channel
    // reports the rate, and on failure the caller's variable keeps its value.
    if (ctx.ModulationOption() == 0) {
        rate = kEtiRate;
        return true;
    }
    int bps = 0;
    VzResult r = channel.GetTsRateBps(bps);
    if (r != VOREZ_OK) {
        if (ctx.Debug1())
            Alarm(false, TempString("Error: failed to get input TS rate (%s)", VzResultName(r)).str());
        return false;
    }
    rate = bps;
    return true;
}
