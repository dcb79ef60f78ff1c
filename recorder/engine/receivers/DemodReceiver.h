#pragma once
// Ports with a demodulator: brings the port into demodulation, attaches,
// applies a demodulation-parameter set and tunes. The kinds (RF transport
// stream, IQ samples, DAB) add their reading rules and selections.

#include "engine/receivers/Receiver.h"

#include <vorez/VzDemodPars.h>

class CDemodReceiver : public virtual CReceiver {
public:
    bool Init() override;
    // receiveMode 0 or less leaves the receive mode alone.
    virtual bool ConfigureDemod(const VzDemodPars& parameters, const std::string& displayName, int receiveMode);
    bool SetTunerFrequency(std::int64_t frequencyHz);

protected:
    // The shared CReceiver is built by the most-derived receiver.
    CDemodReceiver() {}

    // Reads min(capacity, FIFO load) bytes, cut down to a multiple of unit.
    VzResult ReadAvailable(void* buffer, int& length, int unit);
};
