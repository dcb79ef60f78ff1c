#pragma once
// What every operation of the SNMP link answers.
#include <cstdint>

enum class LinkResult : std::int32_t {
    Done = 0,
    TrapPenWrong = 1,       // trap record of another enterprise
    IdOutOfRange = 2,       // application id not 1..8
    InstanceOutOfRange = 3, // application instance not 1..8
    NoSession = 4,          // no slot holds the session (while connected: it was lost)
    NoAgent = 5,            // main area missing, or the agent not up or gone
    RecordMismatch = 6,     // the record's id or instance (or a trap's type) is not the caller's
    NotMapped = 7,          // the area is not mapped in this process
    NotConnected = 8,       // the session is not connected
    RingFull = 9,
    NoRequest = 10,    // request ring empty, or the record was not the recorder's
    NotCreated = 2001, // acknowledge of a session that is not waiting for one
    InOpenFailed = 2002,
    OutOpenFailed = 2003,
    InMapFailed = 2004,
    OutMapFailed = 2005,
};

inline constexpr int ToInt(LinkResult r) { return static_cast<int>(r); }
