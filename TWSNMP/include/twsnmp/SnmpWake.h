#pragma once
// A wake-up beside a ring: the writer of a record rings it after advancing
// the write index, and the reader sleeps on it instead of polling. It lives
// in a small shared area of its own ("<ring area name>.wake"), so the ring
// areas keep their layout; a reader without one (or with a damaged one)
// still finds its records by polling, only later.
#include "os/SharedMemory.h"
#include "twsnmp/TwsnmpExport.h"

#include <chrono>
#include <cstdint>
#include <string>

class TWSNMP_API SnmpWake {
public:
    static constexpr std::size_t kAreaSize = 4096;

    static std::string NameFor(const std::string& ringAreaName);

    // The agent makes the wake-up of a session's ring (0 or errno).
    int Create(const std::string& name, const os::SharedMemoryOptions& options);
    // The other side opens it, never creates it (0 or errno).
    int OpenExisting(const std::string& name);
    void Close();
    bool IsOpen() const { return area.IsOpen(); }
    const std::string& Name() const { return area.Name(); }

    // The writer: a record was written.
    void Notify();
    // The reader: take a ticket, look at the ring, and when it holds nothing
    // wait with that ticket. The wait ends at a Notify after the ticket was
    // taken, or after `timeout` (at once when nothing is open: then it only
    // sleeps for `timeout`). With `spin`, and more than one processor, it
    // first watches the count for up to that long without sleeping: a record
    // that comes within microseconds then costs no wake-up on either side.
    std::uint32_t Ticket() const;
    void Wait(std::uint32_t ticket, std::chrono::microseconds timeout,
              std::chrono::microseconds spin = std::chrono::microseconds(0));

private:
    os::SharedMemory area;
};
