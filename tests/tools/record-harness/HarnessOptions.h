#pragma once
// The command line of record-harness.
#include <cstdint>
#include <string>

#include <vorez/VzTsIpPars.h>

struct HarnessOptions {
    bool portGiven = false;
    std::int64_t serial = 0;
    int port = 0;
    std::string recordFile;     // empty: a fresh directory under $TMPDIR
    std::int32_t mode = 1040;   // RECORD_MODE_*
    std::int32_t option = 1041; // RECORD_OPTION_*
    bool loop = false;
    std::int64_t sizeMb = 0;
    std::int64_t durationSeconds = 0;
    std::int32_t maxFiles = 0;
    std::int32_t deletion = 1045; // DELETION_*
    std::int32_t ageHours = 0;
    bool pidFilterGiven = false;
    std::string pidFilter;
    bool pidKeep = false;
    bool dropNull = false;
    double seconds = 2.0;
    std::int64_t bytes = 0; // 0: stop after seconds
    std::int64_t lost = 0;  // 0: no stop for the datagrams an IP port lost
    bool fast = false;
    std::int32_t bufferMb = -1; // -1: sized from physical memory
    bool ipGiven = false;
    VzTsIpPars ip{};
    bool help = false;
};

// False (with the reason in error) for an unknown option or a bad value.
bool ParseHarnessOptions(int argc, char** argv, HarnessOptions& options, std::string& error);
const char* HarnessUsage();
