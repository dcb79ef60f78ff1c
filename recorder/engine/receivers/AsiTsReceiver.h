#pragma once
// The ASI input: a transport-stream port set to the ASI IO standard.

#include "engine/receivers/TsReceiver.h"

class CAsiTsReceiver : public CTsReceiver {
public:
    explicit CAsiTsReceiver(ReceiverContext& context);
    bool Init() override;
};
