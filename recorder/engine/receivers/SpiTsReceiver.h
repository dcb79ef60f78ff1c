#pragma once
// The parallel SPI input.

#include "engine/receivers/TsReceiver.h"

class CSpiTsReceiver : public CTsReceiver {
public:
    explicit CSpiTsReceiver(ReceiverContext& context);
    bool Init() override;
};
