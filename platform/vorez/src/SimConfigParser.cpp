// The description-file format is documented in platform/vorez/README.md.
#include "SimConfig.h"

#include <vorez/VzConstants.h>
#include <vorez/VzStreamSel.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace vzsim {
namespace {

// A blank text gives an empty one. The casts are needed: isspace is undefined for a negative char,
// which bytes above 127 are where char is signed.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Lower(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Takes the text only if strtoll uses all of it and the number fits; v is written only then. Base
// 0 lets the prefix choose the base: 0x10 is 16 and 010 is 8.
bool ToInt64(const std::string& s, std::int64_t& v)
{
    if (s.empty())
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    long long x = std::strtoll(s.c_str(), &end, 0);
    if (errno != 0 || *end != '\0')
        return false;
    v = x;
    return true;
}

// Both lo and hi are allowed values. They are checked on the 64-bit number, before the cast could
// cut it: 4294967297 is refused, not taken as 1.
bool ToInt(const std::string& s, int& v, std::int64_t lo = INT32_MIN, std::int64_t hi = INT32_MAX)
{
    std::int64_t x;
    if (!ToInt64(s, x) || x < lo || x > hi)
        return false;
    v = static_cast<int>(x);
    return true;
}

bool ToBool(const std::string& s, bool& v)
{
    const std::string l = Lower(s);
    if (l == "yes" || l == "1" || l == "true" || l == "on") {
        v = true;
        return true;
    }
    if (l == "no" || l == "0" || l == "false" || l == "off") {
        v = false;
        return true;
    }
    return false;
}

struct KindWord {
    const char* word;
    int caps[4];
};
// Words must be in lower case, as AddCapsForWord compares them with the lowered input. Places in
// caps left without a value are zero and are passed over there. The SDI kinds add up: 3gsdi also
// brings VZ_CAP_SDI and VZ_CAP_HDSDI.
constexpr KindWord kKinds[] = {
    {"asi", {VZ_CAP_ASI}},
    {"spi", {VZ_CAP_SPI}},
    {"enc", {VZ_CAP_AVENC}},
    {"sdi", {VZ_CAP_SDI}},
    {"hdsdi", {VZ_CAP_SDI, VZ_CAP_HDSDI}},
    {"3gsdi", {VZ_CAP_SDI, VZ_CAP_HDSDI, VZ_CAP_3GSDI}},
    {"12gsdi", {VZ_CAP_SDI, VZ_CAP_HDSDI, VZ_CAP_3GSDI, VZ_CAP_12GSDI}},
    {"ip", {VZ_CAP_IP}},
    {"rf", {VZ_CAP_DEMOD}},
    {"iq", {VZ_CAP_DEMOD, VZ_CAP_IQ}},
    {"dab", {VZ_CAP_DEMOD, VZ_CAP_DAB}},
};

// Builds the SimConfig in place, line by line. Run sends a header line to Section, which selects
// where the following settings go, and other lines to Entry, which passes them on to the
// simulator, the device or one of its ports. Finish then checks what only the whole text can show
// and fills in defaults. The first error stops the parse and leaves out half filled. out and error
// are held by reference and must outlive the parser.
class Parser {
public:
    Parser(const std::string& name, SimConfig& out, std::string& error) : name(name), out(out), error(error) {}

    bool Run(const std::string& text)
    {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            ++line;
            if (!raw.empty() && raw.back() == '\r')
                raw.pop_back();
            const std::string s = Trim(raw);
            // '#' and ';' begin a comment only at the start of a line; further on they belong to
            // the value.
            if (s.empty() || s[0] == '#' || s[0] == ';')
                continue;
            if (!(s[0] == '[' ? Section(s) : Entry(s)))
                return false;
        }
        return Finish();
    }

private:
    // Always returns false, so that a caller can report and leave in one statement. The position
    // comes from line, which must therefore be right before the call.
    bool Fail(const std::string& reason)
    {
        error = name + ":" + std::to_string(line) + ": " + reason;
        return false;
    }

    bool Section(const std::string& s)
    {
        if (s.back() != ']')
            return Fail("section header without closing ']'");
        // The text begins with '[' and ends with ']', so it has at least two characters and the
        // length cannot wrap; '[]' gives no words and ends at the last error below.
        const auto w = Words(s.substr(1, s.size() - 2));
        if (w.size() == 1 && Lower(w[0]) == "simulator") {
            device = nullptr;
            inSimulator = true;
            return true;
        }
        if (w.size() == 2 && Lower(w[0]) == "device") {
            std::int64_t serial;
            if (!ToInt64(w[1], serial) || serial <= 0)
                return Fail("device serial number must be a positive integer, not '" + w[1] + "'");
            // Serials are compared as numbers, so 16 and 0x10 are the same device.
            for (const auto& d : out.devices)
                if (d.serial == serial)
                    return Fail("device " + w[1] + " is described twice (first at line " + std::to_string(d.line) +
                                ")");
            out.devices.push_back(DeviceConfig{});
            // push_back may move the earlier devices, so the pointer is taken anew after it; it
            // stays good until the next device section.
            device = &out.devices.back();
            device->serial = serial;
            device->line = line;
            inSimulator = false;
            return true;
        }
        return Fail("unknown section '" + s + "' (expected [simulator] or [device SERIAL])");
    }

    bool Entry(const std::string& s)
    {
        // Only the first '=' splits, so a value may contain more: 'vpd PN = a=b' gives the key
        // 'vpd PN' and the value 'a=b'.
        const size_t eq = s.find('=');
        if (eq == std::string::npos)
            return Fail("expected 'key = value'");
        const std::string key = Trim(s.substr(0, eq));
        const std::string value = Trim(s.substr(eq + 1));
        if (key.empty())
            return Fail("missing key before '='");
        if (inSimulator)
            return SimulatorEntry(key, value);
        if (!device)
            return Fail("'" + key + "' outside a [device SERIAL] section");
        return DeviceEntry(key, value);
    }

    bool SimulatorEntry(const std::string& key, const std::string& value)
    {
        if (Lower(key) == "driver-compatible") {
            if (!ToBool(value, out.driverCompatible))
                return Fail("expected yes or no");
            return true;
        }
        return Fail("unknown simulator setting '" + key + "'");
    }

    // The number of words in the key tells what it sets: one word the device itself, 'vpd' and a
    // keyword one VPD item, 'port N' declares a port, 'port N KEY' changes a declared one. A
    // device setting or VPD keyword given twice keeps the last value.
    bool DeviceEntry(const std::string& key, const std::string& value)
    {
        const auto kw = Words(key);
        const std::string k0 = Lower(kw[0]);
        auto& d = *device;
        if (kw.size() == 1) {
            if (k0 == "type") {
                if (!ToInt(value, d.typeNumber, 1, 999999))
                    return Fail("type must be a number from 1 to 999999");
            } else if (k0 == "name") {
                if (value.empty())
                    return Fail("name must not be empty");
                d.typeName = value;
            } else if (k0 == "category") {
                const std::string v = Lower(value);
                if (v == "pci" || v == "pcie")
                    d.category = VZ_CAT_PCI;
                else if (v == "usb")
                    d.category = VZ_CAT_USB;
                else if (v == "network")
                    d.category = VZ_CAT_NETWORK;
                else
                    return Fail("category must be pci, usb or network");
            } else if (k0 == "firmware") {
                if (!ToInt(value, d.firmware, 0, 65535))
                    return Fail("firmware must be a number from 0 to 65535");
            } else if (k0 == "location") {
                d.location = value;
            } else {
                return Fail("unknown device setting '" + key + "'");
            }
            return true;
        }
        if (k0 == "vpd" && kw.size() == 2) {
            if (kw[1].size() > 8)
                return Fail("VPD keyword longer than 8 characters");
            d.vpd[kw[1]] = value;
            return true;
        }
        if (k0 != "port")
            return Fail("unknown device setting '" + key + "'");
        int number;
        // A one-word key, even 'port' alone, has returned above, so kw[1] exists.
        if (!ToInt(kw[1], number, 1, 99))
            return Fail("port number must be from 1 to 99");
        if (kw.size() == 2)
            return PortLine(number, value);
        if (kw.size() != 3)
            return Fail("expected 'port N KEY = VALUE'");
        PortConfig* p = FindPort(number);
        if (!p)
            return Fail("port " + kw[1] + " is not declared yet ('port " + kw[1] + " = INTERFACE KIND...')");
        return PortSetting(*p, Lower(kw[2]), value);
    }

    // Null when the device has no such port. The pointer is good only until another port is added,
    // as the vector may then move its elements.
    PortConfig* FindPort(int number)
    {
        for (auto& p : device->ports)
            if (p.number == number)
                return &p;
        return nullptr;
    }

    // The first word becomes the interface name and may be a kind as well, so 'port 1 = ASI' is
    // enough. It need not be a known word: 'port 1 = RX asi' takes its kind from the second. The
    // words after the first must all be known.
    bool PortLine(int number, const std::string& value)
    {
        if (FindPort(number))
            return Fail("port " + std::to_string(number) + " is declared twice");
        const auto w = Words(value);
        if (w.empty())
            return Fail("port line needs an interface name and kinds");
        PortConfig p;
        p.number = number;
        p.interfaceName = w[0];
        AddCapsForWord(w[0], p.caps);
        for (size_t i = 1; i < w.size(); ++i)
            if (!AddCapsForWord(w[i], p.caps))
                return Fail("unknown input kind or capability '" + w[i] + "'");
        if (p.caps.Empty())
            return Fail("port " + std::to_string(number) + " has no input kind");
        device->ports.push_back(p);
        return true;
    }

    // Checks one value and stores it; k is already in lower case. The port's capabilities are not
    // consulted, so dab-service, for one, is accepted on a port of another kind. Some values are
    // stored before their check; a failure then discards the whole config.
    bool PortSetting(PortConfig& p, const std::string& k, const std::string& v)
    {
        if (k == "rate") {
            std::int64_t r;
            if (!ToInt64(v, r) || r < 1000 || r > 12'000'000'000LL)
                return Fail("rate must be from 1000 to 12000000000 bit/s");
            p.rate = r;
        } else if (k == "packet") {
            if (!ToInt(v, p.packetSize) || (p.packetSize != 188 && p.packetSize != 204))
                return Fail("packet must be 188 or 204");
        } else if (k == "fifo") {
            if (!ToInt(v, p.fifoSize, 4096, 1 << 30))
                return Fail("fifo must be from 4096 to 1073741824 bytes");
        } else if (k == "source") {
            if (Lower(v) == "generated") {
                p.source = SourceKind::Generated;
            } else if (v.rfind("file:", 0) == 0 && v.size() > 5) {
                p.source = SourceKind::File;
                p.filePath = v.substr(5);
                struct stat st {};
                if (::stat(p.filePath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
                    return Fail("cannot play '" + p.filePath + "': not a readable, non-empty file");
            } else {
                return Fail("source must be 'generated' or 'file:PATH'");
            }
        } else if (k == "signal") {
            if (!ToBool(v, p.signal))
                return Fail("expected yes or no");
        } else if (k == "video") {
            // 0 is allowed besides the range, so the limits cannot be left to ToInt.
            if (!ToInt(v, p.videoStandard) ||
                !(p.videoStandard == 0 || (p.videoStandard >= 50 && p.videoStandard <= 89)))
                return Fail("video must be 0 or a video-standard code from 50 to 89");
        } else if (k == "video-alias") {
            if (!ToBool(v, p.videoAlias))
                return Fail("expected yes or no");
        } else if (k == "direction") {
            const std::string l = Lower(v);
            if (l == "input")
                p.disabled = false;
            else if (l == "disabled")
                p.disabled = true;
            else
                return Fail("direction must be input or disabled");
        } else if (k == "rf-level") {
            if (!ToInt(v, p.rfLevel, -2000, 2000))
                return Fail("rf-level must be from -2000 to 2000 (tenths of dBmV)");
        } else if (k == "mer") {
            if (!ToInt(v, p.mer, 0, 1000))
                return Fail("mer must be from 0 to 1000 (tenths of dB)");
        } else if (k == "snr") {
            if (!ToInt(v, p.snr, -100, 1000))
                return Fail("snr must be from -100 to 1000 (tenths of dB)");
        } else if (k == "ber") {
            char* end = nullptr;
            errno = 0;
            p.ber = std::strtod(v.c_str(), &end);
            if (errno || *end || v.empty() || p.ber < 0 || p.ber > 1)
                return Fail("ber must be a number from 0 to 1");
        } else if (k == "modtype") {
            if (!ToInt(v, p.demodModType, 0, 255))
                return Fail("modtype must be from 0 to 255");
        } else if (k == "code-rate") {
            if (!ToInt(v, p.codeRate, 0, 12))
                return Fail("code-rate must be from 0 to 12");
        } else if (k == "symbol-rate") {
            if (!ToInt(v, p.symbolRate, 1000, 100'000'000))
                return Fail("symbol-rate must be from 1000 to 100000000");
        } else if (k == "tuner") {
            const auto w = Words(v);
            if (w.size() != 2 || !ToInt64(w[0], p.tunerMin) || !ToInt64(w[1], p.tunerMax) || p.tunerMin <= 0 ||
                p.tunerMax <= p.tunerMin)
                return Fail("tuner must be 'MIN MAX' in Hz with 0 < MIN < MAX");
        } else if (k == "plps") {
            // The line replaces the whole list, the default 0 and 1 included, so it must name all
            // PLPs of the port.
            p.plps.clear();
            for (const auto& w : Words(v)) {
                int id;
                if (!ToInt(w, id, 0, 255))
                    return Fail("PLP ids must be from 0 to 255");
                p.plps.push_back(id);
            }
            if (p.plps.empty() || p.plps.size() > VZ_MAX_PLPS)
                return Fail("plps needs 1 to 256 ids");
        } else if (k == "c2-slice") {
            // The first c2-slice line of a port clears the default slices and later ones add to
            // the list. insert tells them apart: its second is true only when the pair of device
            // and port is new.
            if (c2Touched.insert({device->serial, p.number}).second)
                p.c2Slices.clear();
            const size_t colon = v.find(':');
            C2SliceConfig c;
            if (colon == std::string::npos || !ToInt(Trim(v.substr(0, colon)), c.id, 0, 255))
                return Fail("c2-slice must be 'ID: PLP...'");
            for (const auto& w : Words(v.substr(colon + 1))) {
                int id;
                if (!ToInt(w, id, 0, 255))
                    return Fail("PLP ids must be from 0 to 255");
                c.plps.push_back(id);
            }
            if (c.plps.size() > VZ_MAX_C2_SLICE_PLPS)
                return Fail("at most 16 PLPs per data slice");
            if (p.c2Slices.size() >= VZ_MAX_C2_SLICES)
                return Fail("at most 16 data slices");
            p.c2Slices.push_back(c);
        } else if (k == "dab-service") {
            return DabService(p, v);
        } else if (k == "l3-record") {
            // The limits alone do not ensure whole units: 200 lies within them, but 200 % 188 is
            // 12.
            if (!ToInt(v, p.l3RecordSize, kL3Unit, kL3MaxRecord) || p.l3RecordSize % kL3Unit != 0)
                return Fail("l3-record must be a whole number of 188-byte units, from 188 to 65424 bytes");
        } else if (k == "raw-offset") {
            if (!ToInt(v, p.rawOffset, 0, 203))
                return Fail("raw-offset must be from 0 to 203");
        } else if (k == "stream-id") {
            if (!ToInt(v, p.streamId, 0, 65535))
                return Fail("stream-id must be from 0 to 65535");
        } else if (k == "long") {
            if (v.empty())
                return Fail("long must not be empty");
            p.interfaceLong = v;
        } else {
            return Fail("unknown port setting '" + k + "'");
        }
        return true;
    }

    // Adds one service per line, such as '5, aac, 96, Jazz', and only after the last check has
    // passed. A port with at least one such line does not get the default services of Finish.
    bool DabService(PortConfig& p, const std::string& v)
    {
        // ID, TYPE, KBPS, LABEL
        std::vector<std::string> f;
        size_t start = 0;
        // Only the first three commas split, so the label may contain commas.
        for (int i = 0; i < 3; ++i) {
            const size_t c = v.find(',', start);
            if (c == std::string::npos)
                return Fail("dab-service must be 'SUBCHANNEL, mpeg|aac|data, KBPS, LABEL'");
            f.push_back(Trim(v.substr(start, c - start)));
            start = c + 1;
        }
        f.push_back(Trim(v.substr(start)));
        DabServiceConfig s;
        if (!ToInt(f[0], s.subChannelId, 0, 63))
            return Fail("DAB sub-channel id must be from 0 to 63");
        const std::string t = Lower(f[1]);
        if (t == "mpeg")
            s.streamType = VZ_DAB_STREAM_MPEG;
        else if (t == "aac")
            s.streamType = VZ_DAB_STREAM_AAC;
        else if (t == "data")
            s.streamType = VZ_DAB_STREAM_TS;
        else
            return Fail("DAB service type must be mpeg, aac or data");
        if (!ToInt(f[2], s.bitrateKbps, 8, 384) || s.bitrateKbps % 8 != 0)
            return Fail("DAB bit rate must be a multiple of 8 from 8 to 384 kbit/s");
        if (f[3].empty() || f[3].size() > 16)
            return Fail("DAB label must have 1 to 16 characters");
        s.label = f[3];
        for (const auto& o : p.dab)
            if (o.subChannelId == s.subChannelId)
                return Fail("DAB sub-channel " + f[0] + " is given twice");
        if (p.dab.size() >= VZ_MAX_DAB_SUBCHANNELS)
            return Fail("at most 32 DAB services");
        // An ETI frame lasts 24 ms, in which 1 kbit/s makes 24 bits or 3 bytes: 128 kbit/s takes
        // 384 bytes. The new service is counted first, as it is not in the list yet.
        int total = s.bitrateKbps * 3;
        for (const auto& o : p.dab)
            total += o.bitrateKbps * 3;
        // In steps of 8 kbit/s, a total of 1832 still passes (5496 bytes) and 1840 is refused
        // (5520).
        if (total > 5500)
            return Fail("DAB services exceed the capacity of an ETI frame");
        p.dab.push_back(s);
        return true;
    }

    // Must run after the last line, since a type, name or category may stand below the ports in
    // its section. It fills in only what was left out. A description without devices passes.
    bool Finish()
    {
        for (auto& d : out.devices) {
            // Errors found here concern a whole device, so they name the line of its header, not
            // the last line read.
            line = d.line;
            if (d.typeNumber == 0)
                return Fail("device " + std::to_string(d.serial) + " has no type");
            if (d.ports.empty())
                return Fail("device " + std::to_string(d.serial) + " has no port");
            if (d.typeName.empty())
                d.typeName = (d.category == VZ_CAT_USB ? "VZU-" : "VZA-") + std::to_string(d.typeNumber);
            // Ports may be declared in any order. PortLine keeps the numbers unique, so the sort
            // meets no ties.
            std::sort(d.ports.begin(), d.ports.end(),
                      [](const PortConfig& a, const PortConfig& b) { return a.number < b.number; });
            for (auto& p : d.ports) {
                if (p.interfaceLong.empty())
                    p.interfaceLong = p.interfaceName;
                if (p.caps.Has(VZ_CAP_DAB) && p.dab.empty()) {
                    // These do not pass through the checks of DabService, so a change must keep to
                    // them by hand: now 320 kbit/s in total, 960 bytes of the 5500 allowed.
                    p.dab = {{1, VZ_DAB_STREAM_MPEG, 128, "Kelvra Radio 1"},
                             {2, VZ_DAB_STREAM_AAC, 96, "Kelvra Jazz+"},
                             {3, VZ_DAB_STREAM_AAC, 64, "Kelvra News+"},
                             {4, VZ_DAB_STREAM_TS, 32, "Kelvra Data"}};
                }
            }
        }
        return true;
    }

    std::string name;
    SimConfig& out;
    std::string& error;
    int line = 0;
    DeviceConfig* device = nullptr;
    bool inSimulator = false;
    // Ports that have had a c2-slice line, as device serial and port number: unlike pointers,
    // these stay good when the vectors grow.
    std::set<std::pair<std::int64_t, int>> c2Touched;
};

} // namespace

// Looks among the kinds first, then among the capability names. The order matters where both know
// the word: 'hdsdi' as a kind brings VZ_CAP_SDI too, as a name it would give VZ_CAP_HDSDI alone.
// An unknown word leaves caps as it was.
bool AddCapsForWord(const std::string& word, VzCaps& caps)
{
    const std::string l = Lower(word);
    for (const auto& k : kKinds) {
        if (l != k.word)
            continue;
        for (int c : k.caps)
            if (c)
                caps.Add(c);
        return true;
    }
    const int c = VzCapFromName(word.c_str());
    if (c < 0)
        return false;
    // The test below goes by the numbers of the codes: a new one at or above VZ_CAP_ATSC brings
    // VZ_CAP_DEMOD with it.
    caps.Add(c);
    // A demodulation standard implies the demodulator.
    if (c >= VZ_CAP_ATSC || c == VZ_CAP_L3)
        caps.Add(VZ_CAP_DEMOD);
    return true;
}

// Parses into a config of its own and moves it to out only on success, so a failed parse leaves
// out as it was. A good one replaces what out held; nothing is merged.
bool ParseSimConfig(const std::string& text, const std::string& name, SimConfig& out, std::string& error)
{
    SimConfig cfg;
    Parser p(name, cfg, error);
    if (!p.Run(text))
        return false;
    out = std::move(cfg);
    return true;
}

} // namespace vzsim
