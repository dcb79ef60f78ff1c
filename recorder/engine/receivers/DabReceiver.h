#pragma once
// DAB: the whole ensemble as ETI, or one service. Receives from the moment
// it is configured; the worker neither starts nor stops it.

#include "engine/receivers/DemodReceiver.h"

#include <cstdint>

class CDabReceiver : public CDemodReceiver {
public:
    static constexpr std::int64_t kEtiRate = 2048000;

    explicit CDabReceiver(ReceiverContext& context);

    // Always in receive mode 20, whatever is passed; starts reception and
    // selects the ETI ensemble.
    bool ConfigureDemod(const VzDemodPars& parameters, const std::string& displayName, int receiveMode) override;
    bool SelectEtiStream();
    // The six values of a service's selection record in the DAB service list.
    bool SelectService(const std::int32_t (&selection)[6]);

    VzResult Read(void* buffer, int& length) override;
    bool GetTsRate(std::int64_t& rate) override;
};
