#pragma once
// The demodulator set-up a modulation choice stands for: which receiver,
// the demodulation parameters, the receive mode and the input-kind flags.
// The window creates the receiver, tunes, then configures with this plan.
#include "engine/receivers/Receiver.h"

#include <vorez/VzDemodPars.h>

#include <cstdint>
#include <optional>
#include <string>

struct DemodRequest {
    std::string modulation; // text of the selected modulation entry
    std::string option;     // text of the modulation option entry
    std::int32_t deviceType = 0;
    std::string symbolRateText;  // symbol-rate field
    std::string rateText;        // rate field (the IQ sample rate)
    int constellationIndex = -1; // L.3 constellation list; -1 nothing selected
};

enum class DemodPath { Atsc, Qam, DvbT, DvbT2, IsdbT, DvbC2, Iq, T2mi, Dab, Satellite, L3, Invalid };

struct DemodPlan {
    DemodPath path = DemodPath::Invalid;
    ReceiverType receiver = RX_TYPE_RF;
    bool resetInputOnStart = true;
    // Stop with false when the receiver cannot be created; the other paths
    // go on and fail at tuning.
    bool needsReceiver = false;
    VzDemodPars pars;
    int receiveMode = 19;
    bool iqMode = false;            // IQ mode on once tuned
    bool iqModeEvenUntuned = false; // ... and also when receiver or tuning failed
    bool t2miMode = false;
    bool dabMode = false;
    bool l3Mode = false;
    bool lnb = false; // the LNB follows the modulation option (satellite and L.3)
    // The rate field rewritten with the sample rate used.
    std::optional<std::string> rateText;
    // Set when the choice cannot be configured. Path Invalid: a modulation
    // that cannot be demodulated (an alarm; nothing is created). Otherwise a
    // bad constellation (log only), found after the receiver was made and
    // tuned, so the choice stays red and nothing is configured.
    std::string error;
    bool errorLogOnly = false;
};

DemodPlan PlanDemodulation(const DemodRequest& request);

// Constellation codes of the QAM entries; nothing for another text.
std::optional<std::int32_t> QamConstellationCode(const std::string& option);
// Modulation type of an entry of the L.3 constellation list (entry 0 for -1).
std::int32_t L3ModulationType(int index);
