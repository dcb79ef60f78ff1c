/*
 * Receives a transport stream over IP for a port and makes it readable by byte position. The
 * receive thread appends each delivery either to a ring or directly to a destination the reader
 * has offered, then publishes the new end position; the reader fetches bytes with Fill and frees
 * ring space with Release. The functions at the end tie such a source to a port: they start,
 * replace and end it as parameters or receive control change, and carry its warnings and losses to
 * stderr and the call trace.
 */
#include "IpSource.h"

#include <vorez/VzConstants.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "CallLog.h"
#include "SimRegistry.h"

#include <vorez_ip/TsIpReceiver.h>

namespace vzsim {
namespace {

using namespace vorez::ip;

// Positions count bytes since the start and never wrap to the ring size; only the index into the
// ring does. The reader's calls must follow the order Offer, EndOffer, Fill, ReturnOffer, since
// Fill and part of ReturnOffer read the offer without the lock.
class NetSource final : public IpSource, public PacketSink {
public:
    explicit NetSource(std::uint64_t capacity)
    {
        // Rounded up to a power of two so that pos & mask gives the ring index.
        size_t ringSize = 1;
        while (ringSize < capacity)
            ringSize <<= 1;
        // Not cleared: pages are taken only as data arrives.
        ring.reset(new std::uint8_t[ringSize]);
        size = ringSize;
        mask = ringSize - 1;
    }
    // The receiver delivers into this object, so it is stopped before the members go.
    ~NetSource() override { receiver.Stop(); }

    IpError Start(const VzTsIpPars& pars, int receiveBuffer)
    {
        ReceiverConfig c = FromVzTsIpPars(pars);
        if (receiveBuffer > 0)
            c.receiveBufferBytes = receiveBuffer;
        return receiver.Start(c, *this);
    }
    void Stop() { receiver.Stop(); }
    std::vector<std::string> Warnings() { return receiver.TakeWarnings(); }

    void OnTsPackets(const std::uint8_t* data, std::size_t bytes) override
    {
        // A delivery is one datagram's 1 to 7 packets: no length fits both sizes.
        unit.store(bytes % 188 == 0 ? 188 : bytes % 204 == 0 ? 204 : 1, std::memory_order_relaxed);
        // Only this thread changes written, so relaxed is enough here.
        const std::uint64_t w = written.load(std::memory_order_relaxed);
        // Pairs with the store in Release: the reader has finished with the bytes before they are
        // overwritten.
        const std::uint64_t r = released.load(std::memory_order_acquire);
        // Counts everything from released to the end of this data, offered bytes included. With
        // size 8, w 10, r 4 and 3 bytes, 9 exceeds 8 and the whole delivery is refused. As written
        // stays put, the positions of accepted data have no hole.
        if (w + bytes - r > size) {
            // The reader is behind by a whole ring: this data is lost, as on a full FIFO.
            refused.fetch_add(bytes, std::memory_order_relaxed);
            return;
        }
        // The flag only avoids the lock when no offer is open; IntoOffer tests it again under the
        // lock.
        const Into into = offerOpen.load(std::memory_order_acquire) ? IntoOffer(w, data, bytes) : Into::Ring;
        if (into != Into::Offer)
            ToRing(w, data, bytes);
        // Published after the copy, so a reader that sees the new position also sees the bytes.
        written.store(w + bytes, std::memory_order_release);
        // Only now: a reader woken by a full space must find the data that filled it.
        if (into == Into::RingAndFull) {
            std::lock_guard lk(offerLock);
            if (offer.dst && offer.first + offer.filled == w) // still the space this data overflowed
                full.store(true, std::memory_order_release);
        }
    }

    void OnDataLost() override { losses.fetch_add(1, std::memory_order_relaxed); }

    void Fill(std::uint64_t pos, std::uint8_t* dst, size_t n) override
    {
        // Only the reader changes the offer's extent once it has ended.
        const std::uint64_t heldFrom = offer.first, heldTo = offer.first + offer.filled;
        while (n > 0) {
            if (pos >= heldFrom && pos < heldTo) {
                const size_t c = static_cast<size_t>(std::min<std::uint64_t>(n, heldTo - pos));
                // The space begins at stream position base, so a byte's place in it is its
                // distance from base.
                const std::uint8_t* src = offer.dst + (pos - offer.base);
                if (src != dst)
                    std::memmove(dst, src, c); // data that followed a gap moves down within the space
                dst += c;
                pos += c;
                n -= c;
                continue;
            }
            const size_t off = static_cast<size_t>(pos & mask);
            size_t c = std::min(n, size - off);
            // Bytes from heldFrom on were never put in the ring. With [100, 300) held, reading 50
            // bytes from 90 takes 10 from the ring and 40 from the space.
            if (pos < heldFrom)
                c = static_cast<size_t>(std::min<std::uint64_t>(c, heldFrom - pos));
            std::memcpy(dst, ring.get() + off, c);
            dst += c;
            pos += c;
            n -= c;
        }
    }

    // Lends dst to the receive thread, with dst[0] standing for position base. With base 1000,
    // capacity 500 and 1200 already written, new data starts at dst + 200 and 300 bytes still fit;
    // the earlier 200 remain in the ring for Fill to fetch.
    void Offer(std::uint8_t* dst, std::uint64_t base, std::uint64_t capacity) override
    {
        std::lock_guard lk(offerLock);
        const std::uint64_t w = written.load(std::memory_order_acquire);
        offer = {dst, base, capacity, w, 0};
        // Nothing could be placed if the next byte falls outside the space, so it counts as full
        // at once.
        full.store(w < base || w - base >= capacity, std::memory_order_relaxed);
        offerOpen.store(!full.load(std::memory_order_relaxed), std::memory_order_release);
    }
    bool OfferFull() const override { return full.load(std::memory_order_acquire); }
    // Taking the lock waits out a copy in progress. After it returns the receive thread no longer
    // writes to dst, which must stay valid until then.
    void EndOffer() override
    {
        std::lock_guard lk(offerLock);
        offerOpen.store(false, std::memory_order_release);
    }
    // Moves the held bytes from position from onward into the ring, so they stay readable once dst
    // is gone. Their ring slots are free for this as long as released has not passed them, because
    // the space check in OnTsPackets counts them as occupied.
    void ReturnOffer(std::uint64_t from) override
    {
        std::uint64_t pos = std::max(from, offer.first);
        const std::uint64_t to = offer.first + offer.filled;
        if (pos < to)
            ToRing(pos, offer.dst + (pos - offer.base), static_cast<size_t>(to - pos));
        std::lock_guard lk(offerLock);
        offer = {};
    }
    std::uint64_t Arrived() const override { return written.load(std::memory_order_acquire); }
    std::uint64_t Refused() const override { return refused.load(std::memory_order_relaxed); }
    std::uint64_t Losses() const override { return losses.load(std::memory_order_relaxed); }
    // Everything below pos may be overwritten from now on, so the reader must have copied it
    // already.
    void Release(std::uint64_t pos) override { released.store(pos, std::memory_order_release); }
    bool Locked() const override { return receiver.Stats().locked; } // never while stopped
    std::int64_t RateBps() const override { return receiver.Stats().tsRateBps; }
    int PacketSize() const override { return receiver.Stats().packetSize; }
    std::uint64_t DeliveredUnit() const override { return unit.load(std::memory_order_relaxed); }
    void Counts(std::int64_t& lost, std::int64_t& recovered, std::int64_t& duplicates) const override
    {
        const auto s = receiver.Stats();
        lost = static_cast<std::int64_t>(s.lost);
        recovered = static_cast<std::int64_t>(s.recovered);
        duplicates = static_cast<std::int64_t>(s.duplicates);
    }

private:
    // first can lie beyond base when data had already arrived before the offer was made.
    struct Space {
        std::uint8_t* dst = nullptr;
        std::uint64_t base = 0, capacity = 0;
        std::uint64_t first = 0, filled = 0; // stream positions put there: [first, first + filled)
    };

    enum class Into { Offer, Ring, RingAndFull };

    // Receive thread. Ring when the data does not follow on in the space.
    Into IntoOffer(std::uint64_t w, const std::uint8_t* data, size_t bytes)
    {
        std::lock_guard lk(offerLock);
        // An offer can open while a delivery is on its way to the ring. Its first then names bytes
        // that are not in the space, and later data no longer follows on, so it goes to the ring
        // too.
        if (!offerOpen.load(std::memory_order_relaxed) || w != offer.first + offer.filled)
            return Into::Ring;
        if (w - offer.base + bytes > offer.capacity) {
            // Full: what follows goes to the ring, so the space stays contiguous.
            offerOpen.store(false, std::memory_order_relaxed);
            return Into::RingAndFull;
        }
        std::memcpy(offer.dst + (w - offer.base), data, bytes);
        offer.filled += bytes;
        return Into::Offer;
    }

    // Copies in two parts when the data crosses the ring's end: with size 8, 5 bytes at position 6
    // go to 6, 7 and then 0 to 2. The caller has to make sure they fit.
    void ToRing(std::uint64_t pos, const std::uint8_t* data, size_t bytes)
    {
        const size_t off = static_cast<size_t>(pos & mask);
        const size_t first = std::min(bytes, size - off);
        std::memcpy(ring.get() + off, data, first);
        std::memcpy(ring.get(), data + first, bytes - first);
    }

    std::mutex offerLock; // the offer's fields while it is open
    Space offer;
    std::atomic<bool> offerOpen{false}, full{false};
    std::unique_ptr<std::uint8_t[]> ring;
    size_t size = 0;
    std::uint64_t mask = 0;
    // The reader stores released; the receive callbacks store the others.
    std::atomic<std::uint64_t> written{0}, released{0}, refused{0}, losses{0}, unit{1};
    TsIpReceiver receiver;
};

// Errors without a code of their own become VOREZ_E_NETWORK.
VzResult FromIpError(IpError e)
{
    switch (e) {
    case IpError::Ok:
        return VOREZ_OK;
    case IpError::InvalidAddress:
        return VOREZ_E_INVALID_IP_ADDR;
    case IpError::InvalidPort:
        return VOREZ_E_INVALID_PORT;
    case IpError::InvalidParameter:
        return VOREZ_E_INVALID_PROTOCOL;
    case IpError::BindFailed:
        return VOREZ_E_BIND;
    default:
        return VOREZ_E_NETWORK;
    }
}

void ReportWarnings(Port& p, NetSource& s)
{
    for (const auto& w : s.Warnings()) {
        std::fprintf(stderr, "vorez: port %lld/%d: %s\n", static_cast<long long>(p.serial), p.number, w.c_str());
        Traced("vorez warning", p.serial, p.number, VOREZ_OK, w);
    }
}

// Starts reception of p.ip; a failure leaves the port without a network source.
VzResult StartNet(Port& p)
{
    // The old source goes first, so its loss count is saved before it is replaced.
    EndIpSource(p);
    ++p.ipGeneration;
    // The extra 1 MiB keeps the ring larger than the port's FIFO limit.
    auto src = std::make_shared<NetSource>(p.fifo.Max() + (1u << 20));
    const IpError e = src->Start(p.ip, p.ipReceiveBuffer);
    ReportWarnings(p, *src);
    if (e == IpError::JoinFailed) {
        // The network does not route the group here: the port receives nothing,
        // as an adapter on a network without that stream would.
        std::fprintf(stderr, "vorez: port %lld/%d: cannot join %u.%u.%u.%u; no data will arrive\n",
                     static_cast<long long>(p.serial), p.number, p.ip.ip[0], p.ip.ip[1], p.ip.ip[2], p.ip.ip[3]);
        // Kept as the port's source, so IpRxControl does not try to start it again.
        p.ipSource = std::move(src);
        return VOREZ_OK;
    }
    p.ipFailed = e != IpError::Ok;
    if (e != IpError::Ok)
        return FromIpError(e);
    p.ipSource = std::move(src);
    return VOREZ_OK;
}

} // namespace

// The counts vanish with the source, so its losses are first added to the port's running total.
void EndIpSource(Port& p)
{
    if (!p.ipSource)
        return;
    std::int64_t lost = 0, recovered = 0, duplicates = 0;
    p.ipSource->Counts(lost, recovered, duplicates);
    p.ipLostEarlier += lost;
    p.ipSource.reset();
}

void ReportIpLosses(Port& p, std::int64_t nowNs)
{
    // Reports at most once a second, and only if Losses has changed since the last report.
    if (!p.ipSource || p.ipSource->Losses() == p.ipLossesLogged || nowNs - p.ipLossLoggedNs < 1'000'000'000)
        return;
    p.ipLossesLogged = p.ipSource->Losses();
    p.ipLossLoggedNs = nowNs;
    std::int64_t lost = 0, recovered = 0, duplicates = 0;
    p.ipSource->Counts(lost, recovered, duplicates);
    // With 12 lost and 5 already reported, the text says 7, and 12 since the start.
    const std::string text = std::to_string(lost - p.ipLostLogged) + " datagrams lost in network reception (" +
                             std::to_string(lost) + " since it started)";
    p.ipLostLogged = lost;
    std::fprintf(stderr, "vorez: port %lld/%d: %s\n", static_cast<long long>(p.serial), p.number, text.c_str());
    Traced("vorez warning", p.serial, p.number, VOREZ_OK, text);
}

bool NetworkReception() { return true; }

VzResult CheckIpPars(const VzTsIpPars& pars) { return FromIpError(Validate(pars)); }

// A receiving port restarts at once with the new parameters. Otherwise the source is dropped, and
// IpRxControl starts one later.
VzResult IpParsChanged(Port& p)
{
    if (p.rxControl == VZ_RXCTRL_RCV)
        return StartNet(p);
    EndIpSource(p);
    return VOREZ_OK;
}

VzResult IpRxControl(Port& p, int control)
{
    if (!p.ipSet)
        return VOREZ_OK;
    if (control == VZ_RXCTRL_IDLE) {
        EndIpSource(p);
        return VOREZ_OK;
    }
    // Already running: starting again would throw away the data held in its ring.
    if (p.ipSource)
        return VOREZ_OK;
    return StartNet(p);
}

} // namespace vzsim
