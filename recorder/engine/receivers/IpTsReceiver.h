#pragma once
// Transport stream over IP on a network port. Init only attaches; the IP
// source is applied afterwards with SetIpParameters.

#include "engine/receivers/TsReceiver.h"

struct VzTsIpPars;

class CIpTsReceiver : public CTsReceiver {
public:
    explicit CIpTsReceiver(ReceiverContext& context);
    bool Init() override;
    // result receives the library's result code.
    bool SetIpParameters(const VzTsIpPars& parameters, VzResult& result);
};
