#pragma once
// Transport stream over IP on a network port. Init only attaches; the IP
// source is applied afterwards with SetIpParameters.

#include "engine/receivers/TsReceiver.h"

struct VzTsIpPars;

class CIpTsReceiver : public CTsReceiver {
public:
    // How long a read also takes what arrives after it began.
    static constexpr int kGatherMs = 5;

    explicit CIpTsReceiver(ReceiverContext& context);
    bool Init() override;
    // result receives the library's result code.
    bool SetIpParameters(const VzTsIpPars& parameters, VzResult& result);

protected:
    // Besides what is waiting, what arrives within kGatherMs: the library
    // receives that straight into the recording buffer instead of into its
    // own ring, which spares the worker a copy of every datagram.
    VzResult ReadUnits(void* buffer, int& length, int space) override;
};
