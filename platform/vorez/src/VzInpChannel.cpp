/*
 * Implements a receive channel on one port of a simulated device. Calls that set or report port
 * state go through PortCall, which locks the port, refreshes it, runs the call's lambda and
 * refreshes again. The three reads do their own locking, because they let go of the mutex while
 * they wait for the FIFO to fill. Settings live in the shared Port, so channels on one port see
 * each other's changes; the channel itself keeps its port pointer and how it was attached. A
 * channel must be attached first, and not as a probe if it is to start receiving.
 */
#include <vorez/VzConstants.h>
#include <vorez/VzDevice.h>
#include <vorez/VzInpChannel.h>
#include <vorez/VzTsIpPars.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "CallLog.h"
#include "IpSource.h"
#include "SimClock.h"
#include "SimDemod.h"
#include "SimRegistry.h"

using namespace vzsim;

namespace {

// One channel call: failure injection, liveness, lock, refresh, trace.
template <class F>
VzResult PortCall(const char* op, const std::shared_ptr<Port>& p, const std::string& args, F&& f, bool quiet = false)
{
    const std::int64_t serial = p ? p->serial : -1;
    const int port = p ? p->number : -1;
    // A quiet call is left out of the trace unless reads are traced; its failures are left out
    // with it.
    auto done = [&](VzResult r) { return quiet && !TraceReadsOn() ? r : Traced(op, serial, port, r, args); };
    if (VzResult r = InjectedFailure(op, serial, port))
        return done(r);
    if (!p)
        return done(VOREZ_E_NOT_ATTACHED);
    // Held until the return, so the lambda, both refreshes and the trace entry of one call are not
    // mixed with another call on this port.
    std::lock_guard lk(p->m);
    if (p->dead)
        return done(VOREZ_E_NOT_ATTACHED);
    // The lambda must see the port as it is now, not as the last call left it; the second refresh
    // lets a changed setting take effect before the caller goes on.
    p->Refresh();
    const VzResult r = f(*p);
    p->Refresh();
    return done(r);
}

// Sizes are 64-bit inside and int in the API: 3000000000 comes back as 2147483647.
int ClampInt(std::uint64_t v) { return v > INT_MAX ? INT_MAX : static_cast<int>(v); }

// A read call's trace (when reads are traced) and its first checks.
struct ReadCall {
    const char* op;
    // A reference: the shared_ptr it names must outlive this object, which is why the reads
    // declare their own p first.
    const std::shared_ptr<Port>& p;
    std::string args;
    VzResult operator()(VzResult r) const
    {
        return TraceReadsOn() ? Traced(op, p ? p->serial : -1, p ? p->number : -1, r, args) : r;
    }
    // An injected failure, or not attached; VOREZ_OK when the read goes on.
    VzResult Begin() const
    {
        if (VzResult f = InjectedFailure(op, p ? p->serial : -1, p ? p->number : -1))
            return f;
        return p ? VzResult{VOREZ_OK} : VzResult{VOREZ_E_NOT_ATTACHED};
    }
};

// The I/O standards for which SetRxMode demands an SDI receive mode.
bool IsSdiStd(int s) { return s == 31 || s == 32 || s == 40 || s == 47; }

void TakeAndUpdateFlags(Port& p, std::uint8_t* dst, std::uint64_t n)
{
    p.fifo.Take(dst, n, p.gen.get());
    // The overflow status ends once another whole unit fits: with a maximum of 1000 bytes and
    // units of 188, at a load of 812 or less. Without a generator one free byte is enough. The
    // latched flags are not touched.
    if (p.fifo.Load() + static_cast<std::uint64_t>(p.gen ? p.gen->UnitSize() : 1) <= p.fifo.Max())
        p.statusFlags &= ~VZ_RX_FLAG_FIFO_OVF;
}

} // namespace

VzInpChannel::VzInpChannel() = default;

VzInpChannel::~VzInpChannel()
{
    if (port)
        Detach(VZ_DETACH_INSTANT);
}

VzResult VzInpChannel::AttachToPort(VzDevice& device, int portNumber, bool wantExclusive, bool probeOnly)
{
    const char* op = "VzInpChannel::AttachToPort";
    const auto& dev = device.Impl();
    const std::int64_t serial = dev ? dev->cfg.serial : -1;
    const std::string args =
        Fmt("%lld, %d, %d, %d", static_cast<long long>(serial), portNumber, wantExclusive, probeOnly);
    if (VzResult f = InjectedFailure(op, serial, portNumber))
        return Traced(op, serial, portNumber, f, args);
    if (port)
        return Traced(op, serial, portNumber, VOREZ_E_ATTACHED, args);
    if (!dev)
        return Traced(op, serial, portNumber, VOREZ_E_NOT_ATTACHED, args);
    auto p = dev->FindPort(portNumber);
    // The port must also be the one the registry finds, since a VzDevice can outlive the
    // registration of its device.
    if (!p || FindPort(serial, portNumber) != p)
        return Traced(op, serial, portNumber, VOREZ_E_NO_SUCH_PORT, args);
    {
        std::lock_guard lk(p->m);
        if (p->dead)
            return Traced(op, serial, portNumber, VOREZ_E_NO_SUCH_DEVICE, args);
        if (!p->cfg.input)
            return Traced(op, serial, portNumber, VOREZ_E_NOT_SUPPORTED, args);
        // A probe takes no hold and is let in even when the port is in use. Otherwise shared
        // holders may be several but an exclusive one is alone: with two shared holders and
        // heldByOther not set, a third shared attach succeeds and an exclusive one gets
        // VOREZ_E_IN_USE.
        if (!probeOnly) {
            if (p->heldByOther || p->exclusiveHolders > 0)
                return Traced(op, serial, portNumber, VOREZ_E_IN_USE, args);
            if (wantExclusive && p->sharedHolders > 0)
                return Traced(op, serial, portNumber, VOREZ_E_IN_USE, args);
            (wantExclusive ? p->exclusiveHolders : p->sharedHolders)++;
        }
        p->Refresh();
    }
    // Set last, so that a refused attach leaves the channel unattached; exclusive and probe tell
    // Detach which counter to lower, if any.
    port = std::move(p);
    exclusive = wantExclusive;
    probe = probeOnly;
    return Traced(op, serial, portNumber, VOREZ_OK, args);
}

VzResult VzInpChannel::Detach(int mode)
{
    const char* op = "VzInpChannel::Detach";
    const std::int64_t serial = port ? port->serial : -1;
    const int number = port ? port->number : -1;
    const std::string args = Fmt("%d", mode);
    if (VzResult f = InjectedFailure(op, serial, number))
        return Traced(op, serial, number, f, args);
    if (!port)
        return Traced(op, serial, number, VOREZ_E_NOT_ATTACHED, args);
    if (mode != VZ_DETACH_NORMAL && mode != VZ_DETACH_INSTANT)
        return Traced(op, serial, number, VOREZ_E_INVALID_ARG, args);
    {
        std::lock_guard lk(port->m);
        // A probe was not counted when it attached, so lowering a counter for it would take away
        // another channel's hold.
        if (!probe) {
            (exclusive ? port->exclusiveHolders : port->sharedHolders)--;
            // The last holder to leave stops reception. A dead port has its counter lowered but is
            // otherwise left alone.
            if (port->exclusiveHolders == 0 && port->sharedHolders == 0 && !port->dead) {
                port->Refresh();
                if (port->IsIpPort())
                    IpRxControl(*port, VZ_RXCTRL_IDLE);
                port->rxControl = VZ_RXCTRL_IDLE;
                port->Refresh();
            }
        }
    }
    // After the block above, because this may destroy the Port, and the mutex in it must be
    // unlocked by then.
    port.reset();
    return Traced(op, serial, number, VOREZ_OK, args);
}

bool VzInpChannel::IsAttached() const { return port != nullptr; }

int VzInpChannel::PortNumber() const { return port ? port->number : -1; }

VzResult VzInpChannel::SetIoConfig(int group, int value, int subValue, std::int64_t p1, std::int64_t p2)
{
    const std::string args =
        Fmt("%d, %d, %d, %lld, %lld", group, value, subValue, static_cast<long long>(p1), static_cast<long long>(p2));
    return PortCall("VzInpChannel::SetIoConfig", port, args,
                    [&](Port& p) { return VzResult{ApplyIoConfig(p, group, value, subValue)}; });
}

VzResult VzInpChannel::GetIoConfig(int group, int& value, int& subValue)
{
    return PortCall("VzInpChannel::GetIoConfig", port, Fmt("%d", group),
                    [&](Port& p) { return VzResult{ReadIoConfig(p, group, value, subValue)}; });
}

VzResult VzInpChannel::SetRxMode(int mode)
{
    return PortCall("VzInpChannel::SetRxMode", port, Fmt("%d", mode), [&](Port& p) -> VzResult {
        // The modes that fit depend on the current I/O standard, so that has to be set first. On
        // an SDI standard the mode must be an SDI mode with no bits beyond the FULL and 8B
        // options; elsewhere the mode must match one of the listed values exactly.
        const bool sdiMode = (mode & VZ_RXMODE_SDI_MASK) == VZ_RXMODE_SDI;
        if (IsSdiStd(p.ioStd)) {
            if (!sdiMode || (mode & ~(VZ_RXMODE_SDI_MASK | VZ_RXMODE_SDI_FULL | VZ_RXMODE_SDI_8B)) != 0)
                return VOREZ_E_INVALID_MODE;
        } else if (mode == VZ_RXMODE_L3BB || mode == VZ_RXMODE_L3FULL) {
            if (!p.cfg.caps.Has(VZ_CAP_L3) || p.ioStd != VZ_IOCONFIG_DEMOD)
                return VOREZ_E_INVALID_MODE;
        } else if (mode != VZ_RXMODE_ST188 && mode != VZ_RXMODE_STRAW) {
            return VOREZ_E_INVALID_MODE;
        }
        p.rxMode = mode;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetRxMode(int& mode)
{
    return PortCall("VzInpChannel::GetRxMode", port, {}, [&](Port& p) {
        mode = p.rxMode;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzInpChannel::SetRxControl(int control)
{
    return PortCall("VzInpChannel::SetRxControl", port, Fmt("%d", control), [&](Port& p) -> VzResult {
        if (control != VZ_RXCTRL_IDLE && control != VZ_RXCTRL_RCV)
            return VOREZ_E_INVALID_ARG;
        // A probe holds no claim on the port, so it may not start or stop reception for those that
        // do.
        if (probe)
            return VOREZ_E_NOT_SUPPORTED;
        if (p.IsIpPort()) {
            // The IP side is switched first; if it refuses, rxControl keeps its old value.
            if (VzResult r = IpRxControl(p, control))
                return r;
        }
        p.rxControl = control;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetRxControl(int& control)
{
    return PortCall("VzInpChannel::GetRxControl", port, {}, [&](Port& p) {
        control = p.rxControl;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzInpChannel::GetFlags(int& status, int& latched)
{
    // Polled at every read pass: traced like the reads, or the trace of a
    // long recording would grow with its length.
    return PortCall(
        "VzInpChannel::GetFlags", port, {},
        [&](Port& p) {
            status = p.statusFlags;
            latched = p.latched;
            return VzResult{VOREZ_OK};
        },
        true);
}

VzResult VzInpChannel::ClearFlags(int latchedMask)
{
    // A clear of nothing follows every poll of the flags: traced as the poll.
    return PortCall(
        "VzInpChannel::ClearFlags", port, Fmt("%d", latchedMask),
        [&](Port& p) {
            p.latched &= ~latchedMask;
            return VzResult{VOREZ_OK};
        },
        latchedMask == 0);
}

VzResult VzInpChannel::GetFifoLoad(int& load)
{
    return PortCall(
        "VzInpChannel::GetFifoLoad", port, {},
        [&](Port& p) {
            load = ClampInt(p.fifo.Load());
            ++p.looks;
            return VzResult{VOREZ_OK};
        },
        true);
}

VzResult VzInpChannel::GetMaxFifoSize(int& size)
{
    return PortCall("VzInpChannel::GetMaxFifoSize", port, {}, [&](Port& p) {
        size = ClampInt(p.fifo.Max());
        return VzResult{VOREZ_OK};
    });
}

VzResult VzInpChannel::ClearFifo()
{
    return PortCall("VzInpChannel::ClearFifo", port, {}, [&](Port& p) {
        // The data goes and with it the overflow status; latched is left alone, so a caller can
        // still see an earlier event there.
        p.fifo.Clear();
        p.statusFlags &= ~VZ_RX_FLAG_FIFO_OVF;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzInpChannel::Reset(int mode)
{
    return PortCall("VzInpChannel::Reset", port, Fmt("%d", mode), [&](Port& p) -> VzResult {
        if (mode != VZ_RST_CHANNEL && mode != VZ_RST_FULL)
            return VOREZ_E_INVALID_ARG;
        // A full reset stops reception and drops the latched flags too; a channel reset leaves
        // both as they are and empties just the FIFO.
        if (mode == VZ_RST_FULL) {
            if (p.IsIpPort())
                IpRxControl(p, VZ_RXCTRL_IDLE);
            p.rxControl = VZ_RXCTRL_IDLE;
            // With reception idle this settles the port, and the flags are zeroed afterwards so
            // that what the refresh raises does not survive. The FIFO is cleared after that, for
            // the same reason.
            p.Refresh();
            p.statusFlags = 0;
            p.latched = 0;
        }
        p.fifo.Clear();
        p.statusFlags &= ~VZ_RX_FLAG_FIFO_OVF;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::Read(void* buffer, int numBytes)
{
    // An own reference keeps the port and its mutex alive while this call sleeps without the lock.
    auto p = port;
    const ReadCall result{"VzInpChannel::Read", p, TraceReadsOn() ? Fmt("%d", numBytes) : std::string()};
    if (VzResult r = result.Begin())
        return result(r);
    auto* dst = static_cast<std::uint8_t*>(buffer);
    if (numBytes < 0 || (numBytes > 0 && !buffer))
        return result(VOREZ_E_INVALID_ARG);
    if (numBytes == 0)
        return result(VOREZ_OK);
    const std::uint64_t want = static_cast<std::uint64_t>(numBytes);
    std::int64_t deadline = -1;
    for (;;) {
        std::int64_t waitNs;
        {
            std::lock_guard lk(p->m);
            if (p->dead)
                return result(VOREZ_E_NOT_ATTACHED);
            p->Refresh();
            // The whole request or nothing: while bytes are missing they stay in the FIFO, and a
            // timeout has taken none.
            if (p->fifo.Load() >= want) {
                TakeAndUpdateFlags(*p, dst, want);
                return result(VOREZ_OK);
            }
            // A source whose output was limited cannot fill the read: it waits.
            const bool fast = Reg().fast.load(std::memory_order_relaxed) && p->fifo.Load() + p->fifo.Room() >= want;
            // More than the FIFO holds can never be waiting at once.
            if (want > p->fifo.Max() && !(fast && p->fifo.Producing()))
                return result(VOREZ_E_INVALID_ARG);
            if (fast && p->fifo.Producing()) {
                // Delivers as fast as it is read: refill and go on until done.
                std::uint64_t left = want;
                while (left > 0) {
                    // The request is taken in pieces of at most the FIFO's load: if each refresh
                    // leaves 400000 bytes there, a read of 1000000 goes 400000, 400000, 200000.
                    // The lock is held throughout, so another reader cannot take bytes out of the
                    // middle.
                    const std::uint64_t c = std::min(left, p->fifo.Load());
                    if (c == 0)
                        return result(VOREZ_E_INTERNAL);
                    TakeAndUpdateFlags(*p, dst, c);
                    dst += c;
                    left -= c;
                    p->Refresh();
                }
                return result(VOREZ_OK);
            }
            // Sleeping would not help when nothing flows or the clock is moved by hand, so the
            // call gives up at once.
            if (!p->Flowing() || SimClock::Manual())
                return result(VOREZ_E_TIMEOUT);
            // Arrival of IP data cannot be computed, so it is polled each millisecond; for other
            // sources the FIFO says how long the missing bytes take.
            waitNs = p->genKey.kind == GenKey::Ip ? 1'000'000 : p->fifo.NsUntil(want - p->fifo.Load());
            // The limit is the first estimate plus one second, so 20 ms of missing data gives 1.02
            // s. Later rounds renew waitNs but not the limit.
            if (deadline < 0)
                deadline = SimClock::NowNs() + waitNs + 1'000'000'000;
        }
        if (SimClock::NowNs() >= deadline) {
            ++p->looks;
            return result(VOREZ_E_TIMEOUT);
        }
        // Between 0.1 ms and 50 ms per sleep: a short estimate does not spin, and a long one, say
        // 2 s, is cut up so that a port that dies is noticed soon.
        SimClock::SleepNs(std::clamp<std::int64_t>(waitNs, 100'000, 50'000'000));
    }
}

VzResult VzInpChannel::ReadAvailable(void* buffer, int& size, int unitBytes, int timeoutMs)
{
    auto p = port;
    const ReadCall result{"VzInpChannel::ReadAvailable", p,
                          TraceReadsOn() ? Fmt("%d, %d, %d", size, unitBytes, timeoutMs) : std::string()};
    if (VzResult r = result.Begin())
        return result(r);
    // On input size is the room in the buffer, on output the bytes delivered; a refusal here
    // leaves it unchanged.
    if (!buffer || size < 0 || unitBytes < 1)
        return result(VOREZ_E_INVALID_ARG);
    auto* dst = static_cast<std::uint8_t*>(buffer);
    const std::uint64_t unit = static_cast<std::uint64_t>(unitBytes);
    // Rounded down to whole units: 1000 bytes with units of 188 give 940. A size below one unit
    // gives 0, which the test below takes as reached, so the call returns at once with size 0.
    const std::uint64_t capacity = static_cast<std::uint64_t>(size) / unit * unit;
    // 64-bit before the multiplication: 5000 ms is 5000000000 ns, more than a 32-bit int holds. A
    // negative timeout counts as 0.
    const std::int64_t deadline = SimClock::NowNs() + std::int64_t{std::max(timeoutMs, 0)} * 1'000'000;
    // Takes whole units of what the FIFO holds.
    auto take = [&](Port& q) {
        // An incomplete unit stays in the FIFO: with 500 bytes held and units of 188, 376 are
        // taken.
        const std::uint64_t n = std::min(q.fifo.Load(), capacity) / unit * unit;
        TakeAndUpdateFlags(q, dst, n);
        size = static_cast<int>(n);
    };
    std::shared_ptr<IpSource> source; // what receives into the buffer while it waits
    {
        std::lock_guard lk(p->m);
        if (p->dead)
            return result(VOREZ_E_NOT_ATTACHED);
        p->Refresh();
        // No wait when the buffer can be filled, no time is given, the clock is manual or nothing
        // flows. The result is then VOREZ_OK with what is there, even 0 bytes.
        if (p->fifo.Load() >= capacity || timeoutMs <= 0 || SimClock::Manual() || !p->Flowing()) {
            take(*p);
            return result(VOREZ_OK);
        }
        if (p->genKey.kind == GenKey::Ip && p->ipSource) {
            // Own reference: the port may get another source while the lock is released, and the
            // offer has to be ended on the one it was made to.
            source = p->ipSource;
            // Held data is copied to the buffer's beginning; what arrives goes after it.
            source->Offer(dst, p->fifo.FrontPos(), capacity);
        }
    }
    // Leave this loop by break and not by return: until EndOffer below, the source may still write
    // to the caller's buffer.
    for (std::int64_t now = SimClock::NowNs(); now < deadline; now = SimClock::NowNs()) {
        if (source) {
            if (source->OfferFull())
                break;
        } else {
            std::lock_guard lk(p->m);
            p->Refresh();
            if (p->fifo.Load() >= capacity)
                break;
        }
        SimClock::SleepNs(std::min<std::int64_t>(deadline - now, 1'000'000));
    }
    std::lock_guard lk(p->m);
    // The order matters: the offer ends before the port is refreshed and read, and ReturnOffer
    // comes after take, because FrontPos then tells how far the data has been read.
    if (source)
        source->EndOffer();
    const bool dead = p->dead;
    if (!dead) {
        p->Refresh();
        take(*p);
        if (size == 0)
            ++p->looks;
    }
    // What the buffer holds beyond the units read stays in the port.
    if (source)
        source->ReturnOffer(dead ? 0 : p->fifo.FrontPos());
    if (dead) {
        size = 0;
        return result(VOREZ_E_NOT_ATTACHED);
    }
    return result(VOREZ_OK);
}

VzResult VzInpChannel::ReadFrame(void* buffer, int& size, int timeoutMs)
{
    auto p = port;
    const ReadCall result{"VzInpChannel::ReadFrame", p, Fmt("%d, %d", size, timeoutMs)};
    if (VzResult r = result.Begin())
        return result(r);
    if (!buffer || size < 0)
        return result(VOREZ_E_INVALID_ARG);
    const std::int64_t deadline = SimClock::NowNs() + std::int64_t{timeoutMs < 0 ? 0 : timeoutMs} * 1'000'000;
    for (;;) {
        std::int64_t waitNs;
        {
            std::lock_guard lk(p->m);
            if (p->dead)
                return result(VOREZ_E_NOT_ATTACHED);
            p->Refresh();
            if (p->gen) {
                // One call delivers exactly one unit of the generator. size must allow at least
                // that much and comes back as the unit's size; when too small it is left
                // unchanged.
                const std::uint64_t unit = static_cast<std::uint64_t>(p->gen->UnitSize());
                if (static_cast<std::uint64_t>(size) < unit)
                    return result(VOREZ_E_BUF_TOO_SMALL);
                if (p->fifo.Load() >= unit) {
                    TakeAndUpdateFlags(*p, static_cast<std::uint8_t*>(buffer), unit);
                    size = static_cast<int>(unit);
                    return result(VOREZ_OK);
                }
                waitNs = p->fifo.NsUntil(unit - p->fifo.Load());
            } else {
                waitNs = 10'000'000;
            }
            if (!p->Flowing())
                waitNs = 10'000'000;
        }
        const std::int64_t now = SimClock::NowNs();
        // Tested after the FIFO, so a timeout of 0 still returns a unit that is ready, and one
        // that arrives during the last sleep is not missed. A manual clock allows a single look.
        if (SimClock::Manual() || now >= deadline) {
            ++p->looks;
            return result(VOREZ_E_TIMEOUT);
        }
        SimClock::SleepNs(std::clamp<std::int64_t>(std::min(waitNs, deadline - now), 100'000, 50'000'000));
    }
}

VzResult VzInpChannel::DetectIoStd(int& value, int& subValue)
{
    return PortCall("VzInpChannel::DetectIoStd", port, {}, [&](Port& p) -> VzResult {
        if (p.IsIpPort())
            return VOREZ_E_NOT_SUPPORTED;
        if (!p.signal || p.ioDir != VZ_IOCONFIG_INPUT)
            return VOREZ_E_NOT_LOCKED;
        // Asked before the configured standard is looked at, so SDI on the wire is reported even
        // if the port is set to something else.
        if (p.WireIsSdi()) {
            const int std = p.SdiIoStdOf(p.videoStd);
            if (std < 0)
                return VOREZ_E_NOT_LOCKED;
            value = std;
            subValue = p.videoStd;
            // Ports with videoAlias report 88 and 89 as 1 and 2, which DescribeVideoStandard takes
            // as the same standards.
            if (p.cfg.videoAlias && subValue == 88)
                subValue = 1;
            if (p.cfg.videoAlias && subValue == 89)
                subValue = 2;
            return VOREZ_OK;
        }
        const VzCaps& c = p.cfg.caps;
        // From here on there is no SDI on the wire. A port set to SDI that can do ASI is then
        // reported as ASI, while SPI and AVENC are just repeated from the configuration.
        if (p.ioStd == VZ_IOCONFIG_DEMOD) {
            if (!p.Locked())
                return VOREZ_E_NOT_LOCKED;
            value = VZ_IOCONFIG_DEMOD;
        } else if (c.Has(VZ_CAP_ASI) && (p.ioStd == VZ_IOCONFIG_ASI || IsSdiStd(p.ioStd))) {
            value = VZ_IOCONFIG_ASI;
        } else if (p.ioStd == VZ_IOCONFIG_SPI || p.ioStd == VZ_IOCONFIG_AVENC) {
            value = p.ioStd;
        } else {
            return VOREZ_E_NOT_LOCKED;
        }
        subValue = -1;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetStatus(int& packetSize, int& clockDetected, int& lock, int& reserved)
{
    return PortCall("VzInpChannel::GetStatus", port, {}, [&](Port& p) {
        const bool locked = p.Locked();
        // A packet size makes sense for these kinds of stream; the unit size of another generator
        // is reported as VZ_PCKSIZE_INV.
        const bool ts = p.genKey.kind == GenKey::Ts || p.genKey.kind == GenKey::File || p.genKey.kind == GenKey::Ip;
        const int unit = p.genKey.kind == GenKey::Ip ? p.ipSource->PacketSize() : p.gen ? p.gen->UnitSize() : 0;
        packetSize = !locked || !ts ? VZ_PCKSIZE_INV
                     : unit == 204  ? VZ_PCKSIZE_204
                     : unit == 188  ? VZ_PCKSIZE_188
                                    : VZ_PCKSIZE_INV;
        clockDetected = p.signal ? 1 : 0;
        lock = locked ? VZ_STATUS_LOCK : VZ_STATUS_NOLOCK;
        reserved = 0;
        return VzResult{VOREZ_OK};
    });
}

VzResult VzInpChannel::GetTsRateBps(int& rate)
{
    return PortCall("VzInpChannel::GetTsRateBps", port, {}, [&](Port& p) {
        const std::int64_t r = p.Locked() && p.gen ? p.StreamRate() : 0;
        rate = r > INT_MAX ? INT_MAX : static_cast<int>(r);
        return VzResult{VOREZ_OK};
    });
}

VzResult VzInpChannel::GetSupportedStatistics(int& count, VzStatistic* stats)
{
    return PortCall("VzInpChannel::GetSupportedStatistics", port, Fmt("%d", count), [&](Port& p) -> VzResult {
        if (count < 0 || (count > 0 && !stats))
            return VOREZ_E_INVALID_ARG;
        const int n = StatCatalogue(p, stats, count);
        // Compared before count is overwritten. If the catalogue has 10 entries and the caller
        // gave room for 4, count comes back as 4 with VOREZ_E_BUF_TOO_SMALL.
        const bool fits = n <= count;
        count = std::min(n, count);
        return fits ? VOREZ_OK : VOREZ_E_BUF_TOO_SMALL;
    });
}

VzResult VzInpChannel::GetStatistics(int count, VzStatistic* stats)
{
    return PortCall("VzInpChannel::GetStatistics", port, Fmt("%d", count), [&](Port& p) -> VzResult {
        if (count < 0 || (count > 0 && !stats))
            return VOREZ_E_INVALID_ARG;
        for (int i = 0; i < count; ++i)
            StatValue(p, stats[i]);
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::CheckDemodPars(const VzDemodPars& pars)
{
    return PortCall("VzInpChannel::CheckDemodPars", port, Fmt("%d", pars.modType),
                    [&](Port& p) { return CheckDemod(p, pars); });
}

VzResult VzInpChannel::SetDemodControl(const VzDemodPars& pars)
{
    const std::string args = Fmt("%d, %d, %d, %d, %d, %d", pars.modType, pars.u.raw[0], pars.u.raw[1], pars.u.raw[2],
                                 pars.u.raw[3], pars.u.raw[4]);
    return PortCall("VzInpChannel::SetDemodControl", port, args, [&](Port& p) -> VzResult {
        // A port that could demodulate but is set to something else gets VOREZ_E_INVALID_MODE; one
        // that cannot gets VOREZ_E_NOT_SUPPORTED.
        if (p.ioStd != VZ_IOCONFIG_DEMOD)
            return p.cfg.caps.Has(VZ_CAP_DEMOD) ? VOREZ_E_INVALID_MODE : VOREZ_E_NOT_SUPPORTED;
        if (VzResult r = CheckDemod(p, pars))
            return r;
        p.demod = pars;
        p.demodSet = true;
        // A DAB service chosen earlier has no meaning for another modulation, and must not come
        // back if DAB is set again.
        if (pars.modType != VZ_MOD_DAB)
            p.dabServiceSet = false;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetDemodControl(VzDemodPars& pars)
{
    return PortCall("VzInpChannel::GetDemodControl", port, {}, [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_DEMOD))
            return VOREZ_E_NOT_SUPPORTED;
        if (!p.demodSet)
            return VOREZ_E_NOT_CONFIGURED;
        pars = p.demod;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetDemodControl(int& modType, int& value1, int& value2, int& value3)
{
    return PortCall("VzInpChannel::GetDemodControl", port, {}, [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_DEMOD))
            return VOREZ_E_NOT_SUPPORTED;
        if (!p.demodSet)
            return VOREZ_E_NOT_CONFIGURED;
        int v[4];
        DemodValues(p, v);
        modType = v[0];
        value1 = v[1];
        value2 = v[2];
        value3 = v[3];
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::SetTunerFrequency(std::int64_t frequencyHz, std::int64_t reserved)
{
    const std::string args = Fmt("%lld, %lld", static_cast<long long>(frequencyHz), static_cast<long long>(reserved));
    return PortCall("VzInpChannel::SetTunerFrequency", port, args, [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_DEMOD))
            return VOREZ_E_NOT_SUPPORTED;
        // The range comes from the port, and both ends are allowed. A refused frequency leaves the
        // last one in place.
        std::int64_t lo, hi;
        TunerRange(p, lo, hi);
        if (frequencyHz < lo || frequencyHz > hi)
            return VOREZ_E_INVALID_FREQ;
        p.freq = frequencyHz;
        p.freqSet = true;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetTunerFrequency(std::int64_t& frequencyHz)
{
    return PortCall("VzInpChannel::GetTunerFrequency", port, {}, [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_DEMOD))
            return VOREZ_E_NOT_SUPPORTED;
        if (!p.freqSet)
            return VOREZ_E_NOT_CONFIGURED;
        frequencyHz = p.freq;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::SetIpPars(const VzTsIpPars& pars)
{
    const std::string args =
        Fmt("%u.%u.%u.%u:%u, src %u.%u.%u.%u:%u, proto %d, fec %d, mode %d, second %u.%u.%u.%u:%u, src %u.%u.%u.%u:%u",
            pars.ip[0], pars.ip[1], pars.ip[2], pars.ip[3], pars.port, pars.srcIp[0], pars.srcIp[1], pars.srcIp[2],
            pars.srcIp[3], pars.srcPort, pars.protocol, pars.fecMode, pars.mode, pars.ip2[0], pars.ip2[1], pars.ip2[2],
            pars.ip2[3], pars.port2, pars.srcIp2[0], pars.srcIp2[1], pars.srcIp2[2], pars.srcIp2[3], pars.srcPort2);
    return PortCall("VzInpChannel::SetIpPars", port, args, [&](Port& p) -> VzResult {
        if (!p.IsIpPort())
            return VOREZ_E_NOT_SUPPORTED;
        // The earlier accepted parameters stay in p.ip, so GetIpPars still returns them if there
        // were any.
        if (VzResult r = CheckIpPars(pars)) {
            // A device that refused its parameters receives nothing.
            p.ipFailed = true;
            EndIpSource(p);
            return r;
        }
        // Stored before IpParsChanged, which works on the port; if that fails, the new parameters
        // are kept all the same.
        p.ip = pars;
        p.ipSet = true;
        p.ipFailed = false;
        return IpParsChanged(p);
    });
}

VzResult VzInpChannel::GetIpPars(VzTsIpPars& pars)
{
    return PortCall("VzInpChannel::GetIpPars", port, {}, [&](Port& p) -> VzResult {
        if (!p.IsIpPort())
            return VOREZ_E_NOT_SUPPORTED;
        if (!p.ipSet)
            return VOREZ_E_NOT_CONFIGURED;
        pars = p.ip;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::SetStreamSelection(const VzStreamSelPars& sel)
{
    const std::string args = Fmt("%d, %d, %d, %d, %d, %d, %d", sel.type, sel.u.raw[0], sel.u.raw[1], sel.u.raw[2],
                                 sel.u.raw[3], sel.u.raw[4], sel.u.raw[5]);
    return PortCall("VzInpChannel::SetStreamSelection", port, args, [&](Port& p) -> VzResult {
        if (VzResult r = CheckStreamSelection(p, sel))
            return r;
        switch (sel.type) {
        case VZ_STREAMSEL_DVBT2:
            p.selT2 = sel;
            p.t2Set = true;
            break;
        case VZ_STREAMSEL_DVBC2:
            p.selC2 = sel;
            p.c2Set = true;
            break;
        case VZ_STREAMSEL_T2MI:
            p.selT2mi = sel;
            p.t2miSet = true;
            p.genKey = {}; // a new output stream at the new rate
            break;
        case VZ_STREAMSEL_DAB_ETI:
            // Both DAB types share selDab; dabServiceSet tells which of the two was chosen last.
            p.selDab = sel;
            p.dabServiceSet = false;
            break;
        case VZ_STREAMSEL_DAB:
            p.selDab = sel;
            p.dabServiceSet = true;
            break;
        default:
            break;
        }
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetStreamSelection(int type, VzStreamSelPars& sel)
{
    return PortCall("VzInpChannel::GetStreamSelection", port, Fmt("%d", type), [&](Port& p) -> VzResult {
        switch (type) {
        case VZ_STREAMSEL_DVBT2:
            if (!p.cfg.caps.Has(VZ_CAP_DVBT2) && !p.cfg.caps.Has(VZ_CAP_T2MI))
                return VOREZ_E_NOT_SUPPORTED;
            sel = p.selT2;
            // The stored selection is returned with the PLP in use put in, which can differ from
            // the number asked for.
            sel.u.dvbt2.plpId = T2PlpInUse(p);
            return VOREZ_OK;
        case VZ_STREAMSEL_DVBC2:
            if (!p.cfg.caps.Has(VZ_CAP_DVBC2))
                return VOREZ_E_NOT_SUPPORTED;
            sel = p.selC2;
            sel.u.dvbc2.plpId = C2PlpInUse(p);
            return VOREZ_OK;
        case VZ_STREAMSEL_T2MI:
            if (!p.cfg.caps.Has(VZ_CAP_T2MI))
                return VOREZ_E_NOT_SUPPORTED;
            sel = p.selT2mi;
            return VOREZ_OK;
        case VZ_STREAMSEL_DAB_ETI:
        case VZ_STREAMSEL_DAB:
            if (!p.cfg.caps.Has(VZ_CAP_DAB))
                return VOREZ_E_NOT_SUPPORTED;
            // Whichever DAB type was set last is returned, so sel.type may differ from the type
            // asked for.
            sel = p.selDab;
            return VOREZ_OK;
        default:
            return VOREZ_E_INVALID_ARG;
        }
    });
}

VzResult VzInpChannel::LnbEnable(bool enable, int mode)
{
    return PortCall("VzInpChannel::LnbEnable", port, Fmt("%d, %d", enable, mode), [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_LNB))
            return VOREZ_E_NOT_SUPPORTED;
        if (mode != VZ_LNB_MODE_NORMAL)
            return VOREZ_E_INVALID_ARG;
        // Level and tone are kept apart from the switch, so they can be set while the supply is
        // off and stay when it is turned off.
        p.lnbOn = enable;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::LnbSetVoltage(int level)
{
    return PortCall("VzInpChannel::LnbSetVoltage", port, Fmt("%d", level), [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_LNB))
            return VOREZ_E_NOT_SUPPORTED;
        // Relies on the VZ_LNB_ constants being in rising order from 13V to 19V.
        if (level < VZ_LNB_13V || level > VZ_LNB_19V)
            return VOREZ_E_INVALID_ARG;
        p.lnbLevel = level;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::LnbEnableTone(bool enable)
{
    return PortCall("VzInpChannel::LnbEnableTone", port, Fmt("%d", enable), [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_LNB))
            return VOREZ_E_NOT_SUPPORTED;
        p.tone = enable;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::LnbGetState(bool& enabled, int& level, bool& tone)
{
    return PortCall("VzInpChannel::LnbGetState", port, {}, [&](Port& p) -> VzResult {
        if (!p.cfg.caps.Has(VZ_CAP_LNB))
            return VOREZ_E_NOT_SUPPORTED;
        enabled = p.lnbOn;
        level = p.lnbLevel;
        tone = p.tone;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::SetPolarityControl(int polarity)
{
    return PortCall("VzInpChannel::SetPolarityControl", port, Fmt("%d", polarity), [&](Port& p) -> VzResult {
        const VzCaps& c = p.cfg.caps;
        if (!c.Has(VZ_CAP_SDI) && !c.Has(VZ_CAP_HDSDI))
            return VOREZ_E_NOT_SUPPORTED;
        if (polarity < VZ_POLARITY_AUTO || polarity > VZ_POLARITY_INVERT)
            return VOREZ_E_INVALID_ARG;
        p.polarity = polarity;
        return VOREZ_OK;
    });
}

VzResult VzInpChannel::GetStreamIdStatus(int& status, int& streamId)
{
    return PortCall("VzInpChannel::GetStreamIdStatus", port, {}, [&](Port& p) -> VzResult {
        if (p.typeNumber != 122)
            return VOREZ_E_NOT_SUPPORTED;
        const bool locked = p.Locked();
        status = locked ? VZ_STREAMID_VALID : VZ_STREAMID_NONE;
        // Without a lock the ID is 0 with VZ_STREAMID_NONE, and the call still succeeds, so status
        // has to be looked at before streamId is used.
        streamId = locked ? p.cfg.streamId : 0;
        return VOREZ_OK;
    });
}
