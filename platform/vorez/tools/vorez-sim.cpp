// vorez-sim: lists the simulated input ports, reads a port's stream to
// standard output, and checks recorded files.
#include <vorez/VzSim.h>
#include <vorez/VzVerify.h>
#include <vorez/vorez.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Main prints this to stdout when help is asked for, while Usage() sends it to stderr after a
// malformed command line.
const char kUsage[] = "usage: vorez-sim list\n"
                      "       vorez-sim read SERIAL PORT BYTES [--realtime] [--raw] [--standard NAME]\n"
                      "                 [--ip ADDRESS:PORT] [--source ADDRESS[:PORT]] [--protocol auto|udp|rtp]\n"
                      "                 [--fec] [--dual ADDRESS:PORT] [--timeout SECONDS]\n"
                      "       vorez-sim verify FILE\n"
                      "       vorez-sim config      (prints the built-in adapter description)\n"
                      "       vorez-sim --help\n";

// Returns exit status 2, so a script can tell a malformed command line from the failures that go
// through Fail(), which return 1.
int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

int Fail(const std::string& msg)
{
    std::fprintf(stderr, "vorez-sim: %s\n", msg.c_str());
    return 1;
}

std::string Name(VzResult r) { return VzResultName(r); }

// Accepts s only if the whole string is one decimal number within lo..hi, and leaves v untouched
// on failure. errno has to be cleared first because strtoll sets it on overflow but never resets
// it. The test on *s rejects an empty string, and the test on *end rejects trailing text such as
// "12x".
bool ParseInt64(const char* s, std::int64_t& v, std::int64_t lo, std::int64_t hi)
{
    char* end = nullptr;
    errno = 0;
    long long x = std::strtoll(s, &end, 10);
    if (errno || !*s || *end || x < lo || x > hi)
        return false;
    v = x;
    return true;
}

bool ParseAddr(const std::string& text, std::uint8_t ip[4], std::uint16_t* port, bool portNeeded)
{
    std::string a = text;
    const size_t colon = a.find(':');
    if (colon != std::string::npos) {
        std::int64_t p;
        if (!port || !ParseInt64(a.c_str() + colon + 1, p, 1, 65535))
            return false;
        *port = static_cast<std::uint16_t>(p);
        a = a.substr(0, colon);
    } else if (portNeeded) {
        return false;
    }
    unsigned b[4];
    char extra;
    if (std::sscanf(a.c_str(), "%u.%u.%u.%u%c", &b[0], &b[1], &b[2], &b[3], &extra) != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (b[i] > 255)
            return false;
        ip[i] = static_cast<std::uint8_t>(b[i]);
    }
    return true;
}

// Prints one line per port: serial, type number, port number and interface name, then its kinds
// separated by spaces. The serial and port are the values the read command takes.
int List()
{
    for (const auto& p : vzsim::ListInputPorts()) {
        std::printf("%lld %d %d %s", static_cast<long long>(p.serial), p.typeNumber, p.port, p.interfaceName.c_str());
        for (const auto& k : p.kinds)
            std::printf(" %s", k.c_str());
        std::printf("\n");
    }
    return 0;
}

// Returns 0 only for an intact file. A file that cannot be checked and one found not intact both
// give 1, but only the latter prints a report to stdout.
int Verify(const char* path)
{
    vzsim::VerifyReport r;
    std::string err;
    if (!vzsim::VerifyFile(path, r, &err))
        return Fail(err);
    std::fputs(vzsim::FormatReport(r).c_str(), stdout);
    return r.intact ? 0 : 1;
}

// The default demodulation of a port: the standard its interface names, else the first it has.
bool DefaultDemod(const VzCaps& caps, const std::string& iface, const std::string& wanted, VzDemodPars& d)
{
    struct Std {
        const char* name;
        int cap;
    };
    // The order matters: when no name matches, the first entry the port supports wins. A port with
    // just DVB-T and QAM-B and an unlisted interface name gets DVB-T.
    static const Std order[] = {{"DVB-S2", VZ_CAP_DVBS2}, {"DVB-S", VZ_CAP_DVBS},   {"DVB-T2", VZ_CAP_DVBT2},
                                {"DVB-T", VZ_CAP_DVBT},   {"DVB-C2", VZ_CAP_DVBC2}, {"ISDB-T", VZ_CAP_ISDBT},
                                {"ATSC", VZ_CAP_ATSC},    {"QAM-A", VZ_CAP_QAMA},   {"QAM-B", VZ_CAP_QAMB},
                                {"QAM-C", VZ_CAP_QAMC},   {"IQ", VZ_CAP_IQ},        {"DAB", VZ_CAP_DAB}};
    const Std* pick = nullptr;
    const std::string want = wanted.empty() ? iface : wanted;
    for (const auto& s : order)
        if (caps.Has(s.cap) && strcasecmp(s.name, want.c_str()) == 0)
            pick = &s;
    // A standard the user asked for must match exactly, apart from case. Only a name taken from
    // the interface may fall through to the table order below.
    if (!pick && !wanted.empty())
        return false;
    for (const auto& s : order)
        if (!pick && caps.Has(s.cap))
            pick = &s;
    if (!pick)
        return false;
    d = vzsim::DefaultDemodPars(pick->cap);
    return true;
}

// Settings collected by ReadCommand() for Read(). haveIp tells whether ip holds user settings to
// apply, and timeout is the longest allowed gap without data, in seconds.
struct ReadOptions {
    bool realtime = false;
    bool raw = false;
    std::string standard;
    bool haveIp = false;
    VzTsIpPars ip{};
    double timeout = 10.0;
};

// write() may take only part of the buffer, as happens with pipes, so this loops until all n bytes
// are gone. A call interrupted by a signal is simply repeated.
bool WriteAll(const std::uint8_t* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Attaches to the port, configures it by its capabilities, starts reception and copies exactly the
// requested number of bytes to stdout. The capability branches are tried in order: IP,
// demodulator, then ASI, SPI or AVENC; a port with none of these is handled as SDI. A nonzero
// VzResult counts as failure throughout.
int Read(std::int64_t serial, int port, std::int64_t bytes, const ReadOptions& o)
{
    if (!o.realtime)
        vzsim::SetFastMode(true);
    VzDevice dev;
    if (VzResult r = dev.AttachToSerial(serial))
        return Fail("no device with serial " + std::to_string(serial) + " (" + Name(r) + ")");
    VzHwFuncDesc desc;
    if (dev.GetDescriptor(port, desc))
        return Fail("device " + std::to_string(serial) + " has no port " + std::to_string(port));
    const VzCaps& c = desc.caps;
    const std::string iface = VzDescString(desc, VZ_DESC_IF_SHORT);
    // Options that do not fit the port are refused here, before the channel is attached, rather
    // than silently ignored.
    if (o.haveIp && !c.Has(VZ_CAP_IP))
        return Fail("IP options apply to IP ports only");
    if (!o.standard.empty() && !c.Has(VZ_CAP_DEMOD))
        return Fail("--standard applies to demodulating ports only");
    VzInpChannel ch;
    if (VzResult r = ch.AttachToPort(dev, port, true, false))
        return Fail("cannot attach to port: " + Name(r));
    VzResult r = VOREZ_OK;
    bool sdi = false;
    if (c.Has(VZ_CAP_IP)) {
        if (o.haveIp && (r = ch.SetIpPars(o.ip)))
            return Fail("bad IP parameters: " + Name(r));
    } else if (c.Has(VZ_CAP_DEMOD)) {
        VzDemodPars d;
        if (!DefaultDemod(c, iface, o.standard, d))
            return Fail("the port has no demodulation standard '" + o.standard + "'");
        // The direction is changed only when the input bit is not already set.
        int dir = 0;
        dev.GetIoDirection(port, dir);
        if (!(dir & VZ_IODIR_INPUT))
            dev.SetIoConfig(port, VZ_IOCONFIG_IODIR, VZ_IOCONFIG_INPUT, VZ_IOCONFIG_INPUT);
        ch.SetIoConfig(VZ_IOCONFIG_IOSTD, VZ_IOCONFIG_DEMOD, -1);
        // Tune into the middle of the usual band of the standard.
        const std::int64_t freq = d.modType == VZ_MOD_DAB                       ? 202'928'000
                                  : (c.Has(VZ_CAP_DVBS) || c.Has(VZ_CAP_DVBS2)) ? 1'550'000'000
                                                                                : 506'000'000;
        // Apart from DAB, the frequency follows the port's capabilities, not the chosen standard:
        // a port with DVB-S or DVB-S2 gets 1'550'000'000 and the others get 506'000'000.
        if ((r = ch.SetTunerFrequency(freq, -1)))
            return Fail("cannot tune: " + Name(r));
        if ((r = ch.SetDemodControl(d)))
            return Fail("cannot set demodulation: " + Name(r));
        if (d.modType == VZ_MOD_DAB) {
            VzStreamSelPars sel;
            sel.type = VZ_STREAMSEL_DAB_ETI;
            ch.SetStreamSelection(sel);
        }
        // --raw chooses between the two receive modes here. DAB always uses VZ_RXMODE_STRAW, and
        // for VZ_MOD_IQDIRECT no receive mode is set at all.
        if (d.modType != VZ_MOD_IQDIRECT && d.modType != VZ_MOD_DAB)
            ch.SetRxMode(o.raw ? VZ_RXMODE_STRAW : VZ_RXMODE_ST188);
        if (d.modType == VZ_MOD_DAB)
            ch.SetRxMode(VZ_RXMODE_STRAW);
    } else if (c.Has(VZ_CAP_ASI) || c.Has(VZ_CAP_SPI) || c.Has(VZ_CAP_AVENC)) {
        // A port with several of these capabilities is used as ASI first, then SPI, then AVENC.
        const int std = c.Has(VZ_CAP_ASI) ? VZ_IOCONFIG_ASI : c.Has(VZ_CAP_SPI) ? VZ_IOCONFIG_SPI : VZ_IOCONFIG_AVENC;
        if ((r = ch.SetIoConfig(VZ_IOCONFIG_IOSTD, std, -1)))
            return Fail("cannot set the IO standard: " + Name(r));
        if ((r = ch.SetRxMode(o.raw ? VZ_RXMODE_STRAW : VZ_RXMODE_ST188)))
            return Fail("cannot set the receive mode: " + Name(r));
    } else {
        sdi = true;
        ch.SetPolarityControl(VZ_POLARITY_AUTO);
        int v = -1, s = -1;
        // v and s are filled in by the detection and passed on to SetIoConfig, so a signal must
        // already be present on the port.
        if ((r = ch.DetectIoStd(v, s)))
            return Fail("no SDI signal on the port: " + Name(r));
        if ((r = ch.SetIoConfig(VZ_IOCONFIG_IOSTD, v, s)))
            return Fail("cannot set the IO standard: " + Name(r));
        if ((r = ch.SetRxMode(VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL)))
            return Fail("cannot set the receive mode: " + Name(r));
    }
    // Clearing the FIFO and flags after configuration but before reception starts means the
    // overflow flag tested at the end relates to this run, not to earlier activity.
    ch.ClearFifo();
    ch.ClearFlags(VZ_RX_FLAG_ALL);
    if ((r = ch.SetRxControl(VZ_RXCTRL_RCV)))
        return Fail("cannot start reception: " + Name(r));

    // SDI data arrives as whole frames that must each fit the buffer, hence 64 MiB. Other ports
    // are read in pieces of any size up to 4 MiB.
    std::vector<std::uint8_t> buf(sdi ? (64u << 20) : (4u << 20));
    auto lastData = std::chrono::steady_clock::now();
    // With a byte count of 0 the loop is skipped, but the port has still been configured and
    // started.
    while (bytes > 0) {
        int got = 0;
        if (sdi) {
            // size goes in as the buffer's capacity and comes back as the frame's length. On
            // VOREZ_E_TIMEOUT got stays 0, so the shared no-data check below decides whether to
            // give up.
            int size = static_cast<int>(buf.size());
            r = ch.ReadFrame(buf.data(), size, 200);
            if (r == VOREZ_OK)
                got = size;
            else if (r != VOREZ_E_TIMEOUT)
                return Fail("read failed: " + Name(r));
        } else {
            int load = 0;
            if ((r = ch.GetFifoLoad(load)))
                return Fail("cannot read the FIFO load: " + Name(r));
            // Asks for no more than is waiting, still wanted and able to fit. With 6000 bytes in
            // the FIFO and 1000 still to deliver, n is 1000. An empty FIFO gives 0 and skips the
            // read.
            const int n =
                static_cast<int>(std::min<std::int64_t>({load, bytes, static_cast<std::int64_t>(buf.size())}));
            if (n > 0) {
                if ((r = ch.Read(buf.data(), n)))
                    return Fail("read failed: " + Name(r));
                got = n;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (got == 0) {
            // The limit applies to the time since data last arrived, not to the whole run, so a
            // slow but steady stream can go on for longer than the timeout.
            if (std::chrono::duration<double>(now - lastData).count() > o.timeout)
                return Fail("no data within " + std::to_string(o.timeout) + " s; " + std::to_string(bytes) +
                            " bytes short");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        lastData = now;
        // A frame can be larger than what is still wanted; the last one is cut so that the output
        // has exactly the requested length.
        const size_t out = static_cast<size_t>(std::min<std::int64_t>(got, bytes));
        if (!WriteAll(buf.data(), out))
            return Fail(std::string("cannot write to standard output: ") + std::strerror(errno));
        bytes -= static_cast<std::int64_t>(out);
    }
    // An overflow only produces a warning on stderr; the exit status stays 0 because the requested
    // number of bytes was delivered.
    int status = 0, latched = 0;
    ch.GetFlags(status, latched);
    ch.SetRxControl(VZ_RXCTRL_IDLE);
    if (latched & VZ_RX_FLAG_FIFO_OVF)
        std::fprintf(stderr, "vorez-sim: warning: the FIFO overflowed; data was lost\n");
    return 0;
}

// Parses the three positional arguments and the options, then hands over to Read(). Everything
// here is checked before a device is touched. A repeated option overrides its earlier value.
int ReadCommand(int argc, char** argv)
{
    if (argc < 5)
        return Usage();
    std::int64_t serial, port, bytes;
    if (!ParseInt64(argv[2], serial, 1, INT64_MAX))
        return Fail(std::string("bad serial number '") + argv[2] + "'");
    if (!ParseInt64(argv[3], port, 1, 99))
        return Fail(std::string("bad port number '") + argv[3] + "'");
    if (!ParseInt64(argv[4], bytes, 0, INT64_MAX))
        return Fail(std::string("bad byte count '") + argv[4] + "'");
    ReadOptions o;
    bool haveDest = false;
    bool protocolGiven = false;
    for (int i = 5; i < argc; ++i) {
        const std::string a = argv[i];
        // Advances i, so the loop does not see the value as an option. It returns null when
        // nothing follows. The next word is taken whatever it looks like: "--standard --raw" makes
        // "--raw" the standard.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--raw") {
            o.raw = true;
        } else if (a == "--standard") {
            const char* v = next();
            if (!v)
                return Usage();
            o.standard = v;
        } else if (a == "--ip") {
            const char* v = next();
            if (!v || !ParseAddr(v, o.ip.ip, &o.ip.port, true))
                return Fail("--ip needs ADDRESS:PORT");
            // Only the destination is noted here; the other IP options set haveIp instead. That
            // lets the check after the loop find IP options given without --ip, in whatever order
            // they came.
            haveDest = true;
        } else if (a == "--source") {
            const char* v = next();
            if (!v || !ParseAddr(v, o.ip.srcIp, &o.ip.srcPort, false))
                return Fail("--source needs ADDRESS[:PORT]");
            o.haveIp = true;
        } else if (a == "--protocol") {
            const char* v = next();
            // A missing value becomes an empty string, which matches none of the names and ends in
            // the error below.
            const std::string p = v ? v : "";
            if (p == "auto")
                o.ip.protocol = VZ_IP_PROTO_AUTO;
            else if (p == "udp")
                o.ip.protocol = VZ_IP_PROTO_UDP;
            else if (p == "rtp")
                o.ip.protocol = VZ_IP_PROTO_RTP;
            else
                return Fail("--protocol needs auto, udp or rtp");
            protocolGiven = true;
            o.haveIp = true;
        } else if (a == "--fec") {
            o.ip.fecMode = VZ_IP_FEC_ON;
            o.haveIp = true;
        } else if (a == "--dual") {
            const char* v = next();
            if (!v || !ParseAddr(v, o.ip.ip2, &o.ip.port2, true))
                return Fail("--dual needs ADDRESS:PORT");
            o.ip.mode = VZ_IP_MODE_DUAL;
            o.haveIp = true;
        } else if (a == "--timeout") {
            const char* v = next();
            char* end = nullptr;
            // A missing value becomes -1, and end then stays null, so the test below must check v
            // before it reads *end. Text such as "inf" parses successfully and is stopped by
            // isfinite.
            o.timeout = v ? std::strtod(v, &end) : -1;
            // NaN compares false with everything: it would never time out.
            if (!v || end == v || *end || !std::isfinite(o.timeout) || o.timeout <= 0)
                return Fail("--timeout needs a positive, finite number of seconds");
        } else {
            return Fail("unknown option '" + a + "'");
        }
    }
    if (o.haveIp && !haveDest)
        return Fail("IP options need --ip ADDRESS:PORT");
    if (haveDest) {
        o.haveIp = true;
        if (!protocolGiven)
            o.ip.protocol = VZ_IP_PROTO_AUTO;
        // An IP destination implies --realtime, which keeps Read() from switching on fast mode.
        o.realtime = true;
    }
    // The cast cannot lose anything, as port was limited to 1..99 above.
    return Read(serial, static_cast<int>(port), bytes, o);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string cmd = argv[1];
    if ((cmd == "--help" || cmd == "-h" || cmd == "help") && argc == 2) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The fixed-form commands require an exact argument count, so stray arguments lead to the
    // usage text.
    if (cmd == "list" && argc == 2)
        return List();
    if (cmd == "verify" && argc == 3)
        return Verify(argv[2]);
    if (cmd == "config" && argc == 2) {
        std::fputs(vzsim::BuiltInConfig().c_str(), stdout);
        return 0;
    }
    // The length varies with the options, so ReadCommand() checks argc itself.
    if (cmd == "read")
        return ReadCommand(argc, argv);
    return Usage();
}
