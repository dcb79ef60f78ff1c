#include "twsnmp/SnmpWake.h"

#include "AreaAccess.h"
#include "os/SpinWait.h"

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <climits>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {
// The first words of the wake-up area. The futex is shared between
// processes, so it is never a private one.
struct WakeWords {
    std::uint32_t count;   // one more for every record written
    std::uint32_t waiters; // readers asleep (a hint: a wrong value costs a call or a poll)
};

WakeWords* Words(const os::SharedMemory& area) { return static_cast<WakeWords*>(area.Data()); }
} // namespace

std::string SnmpWake::NameFor(const std::string& ringAreaName) { return ringAreaName + ".wake"; }

int SnmpWake::Create(const std::string& name, const os::SharedMemoryOptions& options)
{
    if (const int err = area.Open(name, kAreaSize, os::ShmMode::CreateOrOpen, options); err != 0)
        return err;
    std::string why;
    if (!EnforceAreaAccess(area, options, why)) {
        area.Close();
        return EPERM;
    }
    return 0;
}

int SnmpWake::OpenExisting(const std::string& name) { return area.Open(name, kAreaSize, os::ShmMode::OpenExisting); }

void SnmpWake::Close() { area.Close(); }

void SnmpWake::Notify()
{
    if (!area.IsOpen())
        return;
    WakeWords* w = Words(area);
    std::atomic_ref<std::uint32_t>(w->count).fetch_add(1, std::memory_order_seq_cst);
    if (std::atomic_ref<std::uint32_t>(w->waiters).load(std::memory_order_seq_cst) != 0)
        syscall(SYS_futex, &w->count, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

std::uint32_t SnmpWake::Ticket() const
{
    if (!area.IsOpen())
        return 0;
    return std::atomic_ref<std::uint32_t>(Words(area)->count).load(std::memory_order_seq_cst);
}

void SnmpWake::Wait(std::uint32_t ticket, std::chrono::microseconds timeout, std::chrono::microseconds spin)
{
    if (timeout.count() <= 0)
        return;
    if (!area.IsOpen()) {
        std::this_thread::sleep_for(timeout);
        return;
    }
    WakeWords* w = Words(area);
    // Not counted among the waiters while spinning: the writer then saves
    // its wake-up call too.
    std::atomic_ref<std::uint32_t> count(w->count);
    if (os::SpinUntil(std::min(spin, timeout), [&] { return count.load(std::memory_order_acquire) != ticket; }))
        return;
    std::atomic_ref<std::uint32_t> waiters(w->waiters);
    waiters.fetch_add(1, std::memory_order_seq_cst);
    // The count moves on with every Notify: a record written since the
    // ticket makes the wait return at once.
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(timeout.count() / 1000000);
    ts.tv_nsec = static_cast<long>(timeout.count() % 1000000) * 1000;
    syscall(SYS_futex, &w->count, FUTEX_WAIT, ticket, &ts, nullptr, 0);
    waiters.fetch_sub(1, std::memory_order_seq_cst);
}
