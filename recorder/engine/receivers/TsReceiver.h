#pragma once
// Reading rules of every transport-stream input: whole multiples of 204 x 188
// bytes, and only once that much is waiting, so packets of either size stay
// whole; the rate is the device's transport-stream rate.

#include "engine/receivers/Receiver.h"

class CTsReceiver : public virtual CReceiver {
public:
    static constexpr int kReadUnit = 38352; // 204 x 188

    VzResult Read(void* buffer, int& length) override;
    bool GetTsRate(std::int64_t& rate) override;

protected:
    // The shared CReceiver is built by the most-derived receiver.
    CTsReceiver() {}

    // Reads the length bytes found waiting (whole units); an input may read
    // more of what follows, up to space bytes, and gives the bytes read in
    // length.
    virtual VzResult ReadUnits(void* buffer, int& length, int space);

    // Init of the ports that need only an IO standard and a receive mode
    // (ASI, SPI, encoder); kind names the port in the messages.
    bool InitTsPort(int ioStandard, const char* kind);

private:
    RepeatedFailure<VzResult> readFailures;
};
