/*
 * Picks the kind of input from the port's capabilities, creates the matching receiver and
 * configures it, recording the choices in the settings. SetUpReception clears the modes of an
 * earlier input first, then hands IP and demodulator ports to their helpers and treats the other
 * kinds itself. A failure returns at once with a reason and leaves the steps already taken in
 * place. For SDI, TellWriterTheVideoStandard has to follow before recording, because the standard
 * becomes known only after detection.
 */
#include "ReceptionSetup.h"

#include <chrono>
#include <strings.h>
#include <thread>

#include <vorez/VzConstants.h>
#include <vorez/VzDemodPars.h>
#include <vorez/VzSim.h>
#include <vorez/VzVidStdInfo.h>

#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/receivers/Receiver.h"
#include "engine/receivers/SdiIoStandard.h"
#include "engine/settings/SettingsStore.h"

namespace {

// The name is compared with the port's interface name and also becomes the name of the reception
// kind.
struct Standard {
    const char* name;
    int cap;
};

// The demodulation a port offers: the standard its interface names, else its first.
const Standard* PickStandard(const VzCaps& caps, const std::string& interfaceName)
{
    // The order decides when the interface name does not: a port with both DVB-S2 and DVB-S gets
    // DVB-S2. The table is static because the caller keeps a pointer into it.
    static const Standard order[] = {{"DVB-S2", VZ_CAP_DVBS2}, {"DVB-S", VZ_CAP_DVBS},   {"DVB-T2", VZ_CAP_DVBT2},
                                     {"DVB-T", VZ_CAP_DVBT},   {"DVB-C2", VZ_CAP_DVBC2}, {"ISDB-T", VZ_CAP_ISDBT},
                                     {"ATSC", VZ_CAP_ATSC},    {"QAM-A", VZ_CAP_QAMA},   {"QAM-B", VZ_CAP_QAMB},
                                     {"QAM-C", VZ_CAP_QAMC},   {"IQ", VZ_CAP_IQ},        {"DAB", VZ_CAP_DAB}};
    // The name counts only if the port also has the capability, and case is ignored. A port named
    // "dvb-t" that has DVB-T2 and DVB-T gets DVB-T here, although DVB-T2 comes first.
    for (const auto& s : order)
        if (caps.Has(s.cap) && strcasecmp(s.name, interfaceName.c_str()) == 0)
            return &s;
    for (const auto& s : order)
        if (caps.Has(s.cap))
            return &s;
    return nullptr;
}

// Each kind turns on only its own mode later, so a mode left on from before would otherwise remain
// beside it.
void ClearModes(SettingsStore& s)
{
    s.SetSdiMode(false);
    s.SetIqMode(false);
    s.SetDabMode(false);
    s.SetL3Mode(false);
    s.SetT2miMode(false);
    s.SetDabFormat(0);
    s.SetResetInputOnStart(true);
}

bool SetUpDemod(AdapterManager& m, const VzHwFuncDesc& port, ReceptionKind& kind, std::string& error)
{
    SettingsStore& s = m.Settings();
    const Standard* standard = PickStandard(port.caps, VzDescString(port, VZ_DESC_IF_SHORT));
    if (!standard) {
        error = "the port offers no demodulation standard";
        return false;
    }
    kind.name = standard->name;
    const bool iq = standard->cap == VZ_CAP_IQ;
    const bool dab = standard->cap == VZ_CAP_DAB;
    const bool satellite = standard->cap == VZ_CAP_DVBS || standard->cap == VZ_CAP_DVBS2;
    // Replaces the true set by ClearModes: for standards other than satellite and DAB the input is
    // not reset at the start.
    s.SetResetInputOnStart(satellite || dab);
    if (!m.CreateReceiver(iq ? RX_TYPE_IQ : dab ? RX_TYPE_DAB : RX_TYPE_RF)) {
        error = "the receiver could not be created";
        return false;
    }
    // One fixed frequency per group: 202.928 MHz for DAB, 1550 MHz for satellite and 506 MHz for
    // the rest. The settings take kHz and the tuner Hz, so DAB is stored as 202928.
    const std::int64_t hz = dab ? 202'928'000 : satellite ? 1'550'000'000 : 506'000'000;
    s.SetFrequencyKHz(static_cast<std::int32_t>(hz / 1000));
    if (!m.SetTunerFrequency(hz)) {
        error = "the tuner could not be tuned";
        return false;
    }
    if (iq)
        s.SetIqMode(true);
    if (dab)
        s.SetDabMode(true);
    if (!m.ConfigureDemod(vzsim::DefaultDemodPars(standard->cap), kind.name, iq ? 0 : VZ_RXMODE_ST188)) {
        error = "the demodulator could not be configured";
        return false;
    }
    // DAB needs this further step, which comes after the demodulator has been configured.
    if (dab && !m.SelectDabEtiStream()) {
        error = "the DAB ensemble could not be selected";
        return false;
    }
    return true;
}

bool SetUpIp(AdapterManager& m, const HarnessOptions& o, ReceptionKind& kind, std::string& error)
{
    kind.name = "IP";
    if (!o.ipGiven) {
        error = "an IP port needs --ip ADDRESS:PORT";
        return false;
    }
    if (!m.CreateReceiver(RX_TYPE_IP)) {
        error = "the receiver could not be created";
        return false;
    }
    // Works on a copy, so the options keep the protocol they came with. The settings receive the
    // parameters before the receiver has accepted them.
    VzTsIpPars p = o.ip;
    p.protocol = VZ_IP_PROTO_AUTO;
    *m.Settings().GetIpParameters() = p;
    const bool network = m.GetDeviceType() == DEVICE_TYPE_NETWORK;
    // A network device receives all the time: halted while its source changes.
    if (network)
        m.StopReception(false);
    VzResult result = VOREZ_OK;
    if (!m.SetIpParameters(p, result)) {
        error = std::string("the IP parameters were refused (") + VzResultName(result) + ")";
        return false;
    }
    // Only a network device was halted above, so only that one is started again.
    if (network && !m.StartReception(true)) {
        error = "the network port did not start receiving";
        return false;
    }
    return true;
}

} // namespace

bool SetUpReception(AdapterManager& m, const VzHwFuncDesc& port, const HarnessOptions& o, ReceptionKind& kind,
                    std::string& error)
{
    SettingsStore& s = m.Settings();
    ClearModes(s);
    const VzCaps& c = port.caps;
    // The order of these tests matters for a port with several capabilities: IP wins over a
    // demodulator, and both win over ASI and the kinds below.
    if (c.Has(VZ_CAP_IP))
        return SetUpIp(m, o, kind, error);
    if (c.Has(VZ_CAP_DEMOD))
        return SetUpDemod(m, port, kind, error);
    // Set by the ASI, SPI and encoder branches. The SDI branch and the last one return by
    // themselves, so the shared creation at the end always has a type.
    ReceiverType type;
    if (c.Has(VZ_CAP_ASI)) {
        type = RX_TYPE_ASI;
        kind.name = "ASI";
    } else if (c.Has(VZ_CAP_SPI)) {
        type = RX_TYPE_SPI;
        kind.name = "SPI";
    } else if (c.Has(VZ_CAP_AVENC)) {
        type = RX_TYPE_ENC;
        kind.name = "ENC";
    } else if (c.Has(VZ_CAP_SDI) || c.Has(VZ_CAP_HDSDI) || c.Has(VZ_CAP_3GSDI) || c.Has(VZ_CAP_12GSDI)) {
        kind.name = "SDI";
        kind.sdi = true;
        s.SetSdiMode(true);
        s.SetSdiScaling(0);
        s.SetIoStandard(-1); // until the polling thread has detected it
        if (!m.CreateReceiver(RX_TYPE_SDI)) {
            error = "the SDI receiver could not be created";
            return false;
        }
        s.ClearSdiCompression();
        s.SetSdiCaptureMethod(0);
        s.SetSdiSample10Bit();
        // The 10-bit flag goes with the 10-bit sample setting made just before; the two have to
        // agree.
        if (!m.SetSdiReceptionMode(VZ_RXMODE_SDI | VZ_RXMODE_SDI_FULL | VZ_RXMODE_SDI_10B, "Full frame")) {
            error = "the SDI reception mode was refused";
            return false;
        }
        return true;
    } else {
        error = "the port has no input kind that can be recorded";
        return false;
    }
    if (!m.CreateReceiver(type)) {
        error = "the receiver could not be created";
        return false;
    }
    return true;
}

// Polls the settings until an SDI standard appears there, for about 10 seconds at most.
bool TellWriterTheVideoStandard(std::string& error)
{
    SettingsStore& s = GetSettingsStore();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const int io = s.GetIoStandard();
        if (IsSdiIoStandard(io)) {
            int code = s.GetIoSubStandard();
            // Aliases are replaced before the lookup, so the settings and the writer both get the
            // same final code.
            if (code == VZ_VIDSTD_525I_ALIAS)
                code = VZ_VIDSTD_525I59_94;
            if (code == VZ_VIDSTD_625I_ALIAS)
                code = VZ_VIDSTD_625I50;
            VzVidStdInfo info{};
            // A detected but unknown code fails at once, as waiting is only for a standard not yet
            // detected.
            if (VzGetVidStdInfo(code, info) != VOREZ_OK) {
                error = "unknown SDI video standard " + std::to_string(code);
                return false;
            }
            s.SetSdiVideoStandard(code);
            CFileWritingThread::GetInstance().SetVideoStandard(code, info);
            return true;
        }
        // Checked after the look at the settings, so a standard that turns up during the last
        // sleep is still taken.
        if (std::chrono::steady_clock::now() > deadline) {
            error = "no SDI video standard was detected";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
