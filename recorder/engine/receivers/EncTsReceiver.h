#pragma once
// The transport stream of an encoder input.

#include "engine/receivers/TsReceiver.h"

class CEncTsReceiver : public CTsReceiver {
public:
    explicit CEncTsReceiver(ReceiverContext& context);
    bool Init() override;
};
