#pragma once
// Raw IQ samples of a demodulating port.

#include "engine/receivers/DemodReceiver.h"

class CIqReceiver : public CDemodReceiver {
public:
    explicit CIqReceiver(ReceiverContext& context);
    VzResult Read(void* buffer, int& length) override;
    // 32 bits per sample pair times the sample rate of the demodulation control.
    bool GetTsRate(std::int64_t& rate) override;
};
