#pragma once
// Uncompressed SDI video, one frame per read.

#include "engine/receivers/Receiver.h"

class CSdiReceiver : public CReceiver {
public:
    static constexpr int kFrameTimeoutMs = 200;

    explicit CSdiReceiver(ReceiverContext& context);

    bool Init() override;
    bool SetIoConfigSdi();
    bool SetReceptionMode(int mode, const std::string& displayName);
    // length: capacity in, frame size out. Scaled capture is refused with
    // RX_REFUSED without reading.
    VzResult Read(void* buffer, int& length) override;
    bool GetTsRate(std::int64_t& rate) override;

private:
    RepeatedFailure<> scaledRefusals;
};
