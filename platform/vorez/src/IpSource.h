#pragma once
// IP reception parameters of an IP port: their check, and the port's source
// of network data when the library is built with network reception.
#include <memory>

#include <vorez/VzResult.h>
#include <vorez/VzTsIpPars.h>

#include "Generator.h"

namespace vzsim {

struct Port;

// VOREZ_E_INVALID_PORT, VOREZ_E_INVALID_IP_ADDR, VOREZ_E_INVALID_PROTOCOL or OK.
VzResult CheckIpPars(const VzTsIpPars& pars);
// Applies p.ip (already checked) to the port: restarts network reception
// when the port receives. m held.
VzResult IpParsChanged(Port& p);
// Receive control changes of an IP port. m held.
VzResult IpRxControl(Port& p, int control);

// Network data of a port: a byte ring filled by the receive thread, read
// through the FIFO like any generator.
class IpSource : public Generator {
public:
    virtual ~IpSource() = default;
    int UnitSize() const override { return 1; }
    // Stream position up to which data has arrived.
    virtual std::uint64_t Arrived() const = 0;
    // Bytes that arrived while the ring was full and were lost.
    virtual std::uint64_t Refused() const = 0;
    // Times the network reception lost data for good (socket drops, gaps
    // neither FEC nor the second path filled); grows only.
    virtual std::uint64_t Losses() const = 0;
    // Data before pos is no longer needed.
    virtual void Release(std::uint64_t pos) = 0;
    virtual bool Locked() const = 0;
    virtual std::int64_t RateBps() const = 0;
    virtual int PacketSize() const = 0;
    // Size of the packets delivered so far (188 or 204; 1 before any): cheap,
    // for the FIFO to drop whole packets.
    virtual std::uint64_t DeliveredUnit() const = 0;
    // Datagrams lost, rebuilt from FEC, received twice.
    virtual void Counts(std::int64_t& lost, std::int64_t& recovered, std::int64_t& duplicates) const = 0;

    // A reader's space: the data that arrives next, from stream position
    // base + k on, may be put straight at dst + k (k < capacity) instead of
    // into the ring, until the space is full or EndOffer. Fill then finds it
    // there (and copies nothing where it is already in place). One offer at a
    // time; the space must stay valid until ReturnOffer.
    virtual void Offer(std::uint8_t* dst, std::uint64_t base, std::uint64_t capacity) = 0;
    // The offered space took all that fits: waiting longer fills it no more.
    virtual bool OfferFull() const = 0;
    // No more data goes into the offered space.
    virtual void EndOffer() = 0;
    // What the offered space holds from stream position from on goes back
    // into the ring; the offer is forgotten.
    virtual void ReturnOffer(std::uint64_t from) = 0;
};

// Ends the network source of p, if any; what it lost stays in the port's
// count. m held.
void EndIpSource(Port& p);

// Tells the operator (standard error, the trace) how many datagrams the
// network reception of p lost, at most once a second while it goes on. m held.
void ReportIpLosses(Port& p, std::int64_t nowNs);

// Whether this build receives from the network.
bool NetworkReception();

} // namespace vzsim
