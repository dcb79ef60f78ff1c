#pragma once
// The parallel SPI input.

#include "engine/TsReceiver.h"

class CSpiTsReceiver : public CTsReceiver {
public:
    explicit CSpiTsReceiver(ReceiverContext& context);
    bool Init() override;
};
