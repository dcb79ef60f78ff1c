#pragma once
// Demodulated transport stream (also T2-MI output): demodulation set-up of
// CDemodReceiver, reading and rate of CTsReceiver, PLP and stream selection,
// LNB control, and statistics whose PLP or layer follows the standard.

#include "engine/receivers/DemodReceiver.h"
#include "engine/receivers/TsReceiver.h"

class CRfTsReceiver : public CDemodReceiver, public CTsReceiver {
public:
    static constexpr int kMaxStatistics = 100;

    explicit CRfTsReceiver(ReceiverContext& context);

    bool SelectT2Plp(int plpId);
    bool SelectC2Plp(int plpId);
    bool GetSelectedT2Plp(int& plpId);
    bool GetSelectedC2Plp(int& plpId);
    // outputRate -1: automatic.
    bool SetT2miOutput(int outputRate, int t2miPid);
    // Only 13 and 18 V exist; any other voltage gives RX_REFUSED.
    VzResult ConfigureLnb(bool enable, int voltage, bool toneOn);

    bool GetStatistics(VzStatistic* statistics, int& count) override;

    int SelectedPlp() const { return selectedPlp; }

private:
    std::int32_t selectedPlp = 0;
};
