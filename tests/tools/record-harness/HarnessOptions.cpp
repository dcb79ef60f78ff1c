/*
 * Turns the words of the command line into a HarnessOptions and holds the usage text.
 * ParseHarnessOptions walks argv once and compares each word with the known option names; the
 * helpers above it check a value's whole text and range. Results go straight into the caller's
 * struct, so after a failure the options before the bad one are already stored, and an option
 * given twice keeps its last value. Options are checked one by one, not against each other.
 */
#include "HarnessOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/recording/PathParts.h"
#include "engine/settings/SettingsStore.h"

namespace {

// The whole text must be a decimal number within lo and hi, both included: "12x" stops at the x
// and "0x10" after the 0, so both fail. The value is written only on success.
bool ParseInt(const char* text, std::int64_t& value, std::int64_t lo, std::int64_t hi)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on an error but does not clear it on success, so an old error would make
    // a good number fail.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    // For a number too large for 64 bits strtoll returns the largest value, which would pass a hi
    // of INT64_MAX; only errno tells. Text without digits leaves end at its first character, so
    // *end catches it.
    if (errno || *end || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// Accepts fractions and exponents, such as "0.5" or "1e3", but only above zero. As in ParseInt,
// the value is untouched on failure.
bool ParseNumber(const char* text, double& value)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text, &end);
    // Written as !(v > 0) so that NaN fails too, since every comparison with it is false. strtod
    // reads "inf" without an error, hence the isfinite test.
    if (errno || *end || !(v > 0) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// "a.b.c.d" with an optional ":port"; every part in range.
bool ParseAddress(const char* text, std::uint8_t ip[4], std::uint16_t* port, bool portNeeded)
{
    if (!text)
        return false;
    std::string a = text;
    const std::size_t colon = a.find(':');
    if (colon != std::string::npos) {
        std::int64_t p = 0;
        // A null port pointer means that no port may be given. The port is stored before the
        // address is checked, so a false return can leave it changed; without a colon it keeps its
        // former value.
        if (!port || !ParseInt(a.c_str() + colon + 1, p, 1, 65535))
            return false;
        *port = static_cast<std::uint16_t>(p);
        a.resize(colon);
    } else if (portNeeded) {
        return false;
    }
    unsigned b[4];
    char extra = 0;
    if (std::sscanf(a.c_str(), "%3u.%3u.%3u.%3u%c", &b[0], &b[1], &b[2], &b[3], &extra) != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (b[i] > 255)
            return false;
        ip[i] = static_cast<std::uint8_t>(b[i]);
    }
    return true;
}

} // namespace

// A string literal, so the caller must not free it. The output words it lists are what main
// prints; the two have to change together.
const char* HarnessUsage()
{
    return "usage: record-harness [options]\n"
           "Runs the recording engine without a window: scans the adapters, selects a port,\n"
           "starts the worker, records, stops and lists the files. Exit 0 only on a clean run.\n"
           "  --port SERIAL:PORT     input port (default: the first port that can receive ASI)\n"
           "  --record-file PATH     record file (default: 'rec' in a new directory under $TMPDIR)\n"
           "  --mode manual|size|duration   record mode (default manual)\n"
           "  --option single|multiple      one file or a numbered series (default single)\n"
           "  --loop                 the single file is a loop file\n"
           "  --size-mb N            file size in MiB (size mode)\n"
           "  --duration SECONDS     file duration (duration mode)\n"
           "  --max-files N          maximum number of files of a series\n"
           "  --delete none|count|age        deletion of old series files (default none)\n"
           "  --age-hours N          age limit of the deletion by age\n"
           "  --pid-filter EXPR      PID filtering on with this expression (listed PIDs become NULL packets)\n"
           "  --pid-keep             keep only the listed PIDs instead\n"
           "  --drop-null            drop NULL packets (and replaced ones)\n"
           "  --seconds S            time from start to stop (default 2); SIGTERM or SIGINT stops earlier\n"
           "  --bytes N              stop once N bytes were read instead (all reach the file)\n"
           "  --lost N               stop once the IP port has lost N datagrams in the run (or after S)\n"
           "  --fast                 the simulated port delivers as fast as it is read\n"
           "  --buffer-mb N          recording buffer size, 32 to 1024 MiB (as the bufsize option)\n"
           "  --ip ADDRESS:PORT      IP ports: destination (unicast or multicast group)\n"
           "  --source ADDRESS[:PORT]  IP ports: accept only this sender\n"
           "  --fec                  IP ports: SMPTE 2022-1 FEC on\n"
           "  --dual ADDRESS:PORT    IP ports: second path of a dual link (SMPTE 2022-7)\n"
           "  --help                 this text\n"
           "Environment: VOREZ_SIM_CONFIG (simulated adapters), KELVRA_PROFILE (profile file).\n"
           "Deletion looks at every series file of the base name in the record directory.\n"
           "Output: 'stopped EARLIER CURRENT' (the byte counters of the stopped notice),\n"
           "'seconds S' from the started to the stopped notice, 'input lost N' (datagrams an IP\n"
           "port lost before its FIFO in the run), 'input dropped N' (bytes the port's full FIFO\n"
           "lost in the run), 'input unread N' (bytes that reached the port in the run and were\n"
           "left there by the stop), 'earlier N' (the earlier files' bytes\n"
           "once the file manager's deletions are done), 'file PATH SIZE' per file the run wrote,\n"
           "'log PATH', 'overflows N', 'alarms N' (the alarms the run wrote to the log, not another\n"
           "recorder's lines in the same log), 'result clean|failed'.\n"
           "A run is clean when it started and stopped with no alarm, overflow, lost datagram or\n"
           "message box.\n";
}

bool ParseHarnessOptions(int argc, char** argv, HarnessOptions& o, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Null when the option is the last word, so each branch that takes a value has to cope
        // with null. The next word is taken whatever it looks like: "--record-file --loop" records
        // to a file named "--loop".
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        // Always returns false, so that a branch can report and leave in one statement. The
        // option's name comes first, as in "--port needs SERIAL:PORT".
        auto bad = [&](const std::string& what) {
            error = a + " " + what;
            return false;
        };
        std::int64_t n = 0;
        // A flag without a value must clear this, or the word after it would be skipped unread.
        bool takesValue = true;
        if (a == "--help") {
            // Parsing goes on, so a bad option after --help is still an error.
            o.help = true;
            takesValue = false;
        } else if (a == "--port") {
            const char* colon = v ? std::strchr(v, ':') : nullptr;
            std::int64_t p = 0;
            // ParseInt wants the number to end with the text, so the part before the colon is
            // copied into a string of its own. "1234:2" gives serial 1234 and port 2.
            if (!colon || !ParseInt(std::string(v, colon).c_str(), o.serial, 1, INT64_MAX) ||
                !ParseInt(colon + 1, p, 1, 99))
                return bad("needs SERIAL:PORT");
            o.port = static_cast<int>(p);
            o.portGiven = true;
        } else if (a == "--record-file") {
            if (!v || !*v)
                return bad("needs a path");
            // The recorder splits the path into folder and name; one that
            // cannot be split would leave it neither.
            PathParts parts;
            if (!PathParts::Split(parts, v))
                return bad("is too long: " + std::to_string(std::strlen(v)) + " characters, at most " +
                           std::to_string(PathParts::kMaxPath));
            // The name is also the prefix by which the run's files are listed; an empty one would
            // match every file in the directory.
            if (parts.fname.empty())
                return bad("needs a file name, not a folder");
            o.recordFile = v;
        } else if (a == "--mode") {
            // A missing value becomes an empty string, which matches no mode and ends in the error
            // below. --option and --delete do the same.
            const std::string m = v ? v : "";
            if (m == "manual")
                o.mode = RECORD_MODE_MANUAL;
            else if (m == "size")
                o.mode = RECORD_MODE_FILE_SIZE;
            else if (m == "duration")
                o.mode = RECORD_MODE_FILE_DURATION;
            else
                return bad("needs manual, size or duration");
        } else if (a == "--option") {
            const std::string m = v ? v : "";
            if (m == "single")
                o.option = RECORD_OPTION_SINGLE_FILE;
            else if (m == "multiple")
                o.option = RECORD_OPTION_MULTIPLE_FILES;
            else
                return bad("needs single or multiple");
        } else if (a == "--loop") {
            o.loop = true;
            takesValue = false;
        } else if (a == "--size-mb") {
            // The limit is 1048576 MiB, or 2^40 bytes, so the later conversion to bytes stays well
            // inside 64 bits. The size is used only in size mode.
            if (!ParseInt(v, o.sizeMb, 1, 1 << 20))
                return bad("needs a number of MiB from 1");
        } else if (a == "--duration") {
            // The limit is 366 days in seconds, 31622400.
            if (!ParseInt(v, o.durationSeconds, 1, 86400 * 366))
                return bad("needs a number of seconds from 1");
        } else if (a == "--max-files") {
            // Read into the 64-bit n, as ParseInt needs, and narrowed once the range is known.
            // Zero is allowed; any other number makes the file index start at 1 instead of 0.
            if (!ParseInt(v, n, 0, 99999))
                return bad("needs 0 to 99999");
            o.maxFiles = static_cast<std::int32_t>(n);
        } else if (a == "--delete") {
            const std::string m = v ? v : "";
            if (m == "none")
                o.deletion = DELETION_NONE;
            else if (m == "count")
                o.deletion = DELETION_BY_COUNT;
            else if (m == "age")
                o.deletion = DELETION_BY_AGE;
            else
                return bad("needs none, count or age");
        } else if (a == "--age-hours") {
            if (!ParseInt(v, n, 0, 1000000))
                return bad("needs a number of hours");
            o.ageHours = static_cast<std::int32_t>(n);
        } else if (a == "--pid-filter") {
            // Only the presence of a value is checked here. The worker parses the expression after
            // the engine has started, and a refusal there fails the run.
            if (!v)
                return bad("needs an expression");
            o.pidFilter = v;
            o.pidFilterGiven = true;
        } else if (a == "--pid-keep") {
            // Only reverses the sense of the filter; filtering itself is turned on by --pid-filter
            // or --drop-null.
            o.pidKeep = true;
            takesValue = false;
        } else if (a == "--drop-null") {
            o.dropNull = true;
            takesValue = false;
        } else if (a == "--seconds") {
            if (!ParseNumber(v, o.seconds))
                return bad("needs a positive number of seconds");
        } else if (a == "--bytes") {
            // Any value here replaces the --seconds limit, while --lost adds a further reason to
            // stop to whichever limit applies.
            if (!ParseInt(v, o.bytes, 1, INT64_MAX))
                return bad("needs a positive number of bytes");
        } else if (a == "--lost") {
            if (!ParseInt(v, o.lost, 1, INT64_MAX))
                return bad("needs a positive number of datagrams");
        } else if (a == "--fast") {
            o.fast = true;
            takesValue = false;
        } else if (a == "--buffer-mb") {
            // main shifts this left by 20 to get bytes; 1024 gives 1073741824, which still fits a
            // signed 32-bit integer.
            if (!ParseInt(v, n, 32, 1024))
                return bad("needs 32 to 1024");
            o.bufferMb = static_cast<std::int32_t>(n);
        } else if (a == "--ip") {
            if (!ParseAddress(v, o.ip.ip, &o.ip.port, true))
                return bad("needs ADDRESS:PORT");
            o.ipGiven = true;
        } else if (a == "--source") {
            // Without a port, srcPort keeps its default from HarnessOptions.
            if (!ParseAddress(v, o.ip.srcIp, &o.ip.srcPort, false))
                return bad("needs ADDRESS[:PORT]");
        } else if (a == "--fec") {
            o.ip.fecMode = VZ_IP_FEC_ON;
            takesValue = false;
        } else if (a == "--dual") {
            // Giving the second path is also what switches to dual mode; there is no separate
            // option for it.
            if (!ParseAddress(v, o.ip.ip2, &o.ip.port2, true))
                return bad("needs ADDRESS:PORT");
            o.ip.mode = VZ_IP_MODE_DUAL;
        } else {
            // Names must match exactly, so "--port=1234:2" ends here, and so does a stray word
            // after a flag.
            error = "unknown option " + a;
            return false;
        }
        // Steps over the value; the loop's own increment then reaches the next option. With
        // "--mode size --loop", i goes from 1 to 3.
        if (takesValue)
            ++i;
    }
    return true;
}
