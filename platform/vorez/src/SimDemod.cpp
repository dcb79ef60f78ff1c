/*
 * Decides what a simulated demodulating port accepts and what it reports. The check functions
 * compare requested parameters and stream selections with the port's capabilities and configured
 * PLPs, slices or sub-channels, and only return a result; storing an accepted request is left to
 * the caller. Statistics are not measured: they come from overrides, the configuration, the signal
 * and lock state, or the network source's counters. StatValue relies on StatCatalogue to learn
 * whether the port has a statistic and which type it carries, and on the PLP helpers to find the
 * stream being decoded.
 */
#include "SimDemod.h"

#include "IpSource.h"

#include <vorez/VzConstants.h>
#include <vorez/VzResult.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace vzsim {
namespace {

const VzCaps& Caps(const Port& p) { return p.cfg.caps; }

// One satellite capability is enough, so a port that mixes satellite and terrestrial reception
// gets the satellite tuner range and an integer SNR.
bool IsSatellite(const Port& p) { return Caps(p).Has(VZ_CAP_DVBS) || Caps(p).Has(VZ_CAP_DVBS2); }

bool IsPlpStat(int id)
{
    return id == VZ_STAT_BER_POSTBCH || id == VZ_STAT_BER_POSTLDPC || id == VZ_STAT_BER_PREBCH ||
           id == VZ_STAT_BER_PRELDPC;
}

bool IsLayerStat(int id) { return id == VZ_STAT_BER_POSTVIT || id == VZ_STAT_BER_PRERS || id == VZ_STAT_BER_PREVIT; }

bool InList(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

} // namespace

// A positive tunerMin makes the configured pair apply as a whole, so tunerMax has to be set with
// it. Otherwise the range is 950 to 2150 MHz for satellite ports and 42 to 1002 MHz for the
// others.
void TunerRange(const Port& p, std::int64_t& lo, std::int64_t& hi)
{
    if (p.cfg.tunerMin > 0) {
        lo = p.cfg.tunerMin;
        hi = p.cfg.tunerMax;
    } else if (IsSatellite(p)) {
        lo = 950'000'000;
        hi = 2'150'000'000;
    } else {
        lo = 42'000'000;
        hi = 1'002'000'000;
    }
}

// Maps the modulation type to the capability it needs. A lacking capability gives
// VOREZ_E_NOT_SUPPORTED, while an unknown type or a value out of range gives VOREZ_E_INVALID_ARG,
// so the order of the tests decides which error a caller sees.
VzResult CheckDemod(const Port& p, const VzDemodPars& d)
{
    const VzCaps& c = Caps(p);
    if (!c.Has(VZ_CAP_DEMOD))
        return VOREZ_E_NOT_SUPPORTED;
    const int m = d.modType;
    switch (m) {
    case VZ_MOD_DVBS_QPSK:
        return c.Has(VZ_CAP_DVBS) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_MOD_DVBS2:
    case VZ_MOD_DVBS2_QPSK:
    case VZ_MOD_DVBS2_8PSK:
        return c.Has(VZ_CAP_DVBS2) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_MOD_DVBS2_16APSK:
    case VZ_MOD_DVBS2_32APSK:
        if (!c.Has(VZ_CAP_DVBS2))
            return VOREZ_E_NOT_SUPPORTED;
        // On a DVB-S2 port these two modulations also need APSK switched on through ApplyIoConfig;
        // until then the answer is an invalid mode rather than an unsupported one.
        return c.Has(VZ_CAP_APSK) && p.apsk == VZ_IOCONFIG_APSK_ON ? VOREZ_OK : VOREZ_E_INVALID_MODE;
    case VZ_MOD_DVBT:
        return c.Has(VZ_CAP_DVBT) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_MOD_ATSC:
        return c.Has(VZ_CAP_ATSC) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_MOD_DVBT2:
        // A port with T2-MI alone also takes DVB-T2 parameters.
        if (!c.Has(VZ_CAP_DVBT2) && !c.Has(VZ_CAP_T2MI))
            return VOREZ_E_NOT_SUPPORTED;
        return d.u.dvbt2.bandwidth >= 0 && d.u.dvbt2.bandwidth <= 6 ? VOREZ_OK : VOREZ_E_INVALID_ARG;
    case VZ_MOD_ISDBT:
        return c.Has(VZ_CAP_ISDBT) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_MOD_IQDIRECT:
        if (!c.Has(VZ_CAP_IQ))
            return VOREZ_E_NOT_SUPPORTED;
        return d.u.iq.sampleRate > 0 && d.u.iq.sampleRate <= 100'000'000 ? VOREZ_OK : VOREZ_E_INVALID_ARG;
    case VZ_MOD_DVBC2:
        return c.Has(VZ_CAP_DVBC2) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_MOD_DAB:
        return c.Has(VZ_CAP_DAB) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    default:
        break;
    }
    if ((m >= VZ_MOD_QAM4 && m <= VZ_MOD_QAM256) || m == VZ_MOD_QAM_AUTO) {
        const int annex = d.u.qam.annex;
        // The annex, not the constellation, picks the capability: QAM64 with annex B needs
        // VZ_CAP_QAMB. The -1 marks an unknown annex, which is an argument error whatever the port
        // can do.
        const int cap = annex == VZ_QAM_J83_A   ? VZ_CAP_QAMA
                        : annex == VZ_QAM_J83_B ? VZ_CAP_QAMB
                        : annex == VZ_QAM_J83_C ? VZ_CAP_QAMC
                                                : -1;
        if (cap < 0)
            return VOREZ_E_INVALID_ARG;
        return c.Has(cap) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    }
    if (m >= VZ_MOD_DVBS2X_FIRST && m <= VZ_MOD_DVBS2X_LAST)
        return c.Has(VZ_CAP_DVBS2) && c.Has(VZ_CAP_L3) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    return VOREZ_E_INVALID_ARG;
}

// Puts the modulation in v[0], the code rate, annex or IQ type in v[1], the symbol or sample rate
// in v[2] and the bandwidth in v[3]. Entries that do not apply stay 0. Automatic settings are
// replaced by the configured values, as though the demodulator had detected them.
void DemodValues(const Port& p, int v[4])
{
    const VzDemodPars& d = p.demod;
    const int m = d.modType;
    v[0] = m;
    v[1] = 0;
    v[2] = 0;
    v[3] = 0;
    if (m == VZ_MOD_DVBS_QPSK) {
        v[1] = d.u.dvbs.codeRate == VZ_DVBS_AUTO_CODERATE ? p.cfg.codeRate : d.u.dvbs.codeRate;
        // A requested rate of 0 or below falls back to the configured one; 27500000 would be
        // returned unchanged.
        v[2] = d.u.dvbs.symbolRate > 0 ? d.u.dvbs.symbolRate : p.cfg.symbolRate;
    } else if (m == VZ_MOD_DVBS2 || (m >= 32 && m <= 35) || (m >= 60 && m <= 67)) {
        // Only the general DVB-S2 type is resolved to a concrete one, with QPSK when the
        // configuration names none. An explicitly requested modulation is reported as requested.
        if (m == VZ_MOD_DVBS2)
            v[0] = p.cfg.demodModType >= 0 ? p.cfg.demodModType : VZ_MOD_DVBS2_QPSK;
        v[1] = d.u.dvbs2.codeRate == VZ_DVBS_AUTO_CODERATE ? p.cfg.codeRate : d.u.dvbs2.codeRate;
        v[2] = d.u.dvbs2.symbolRate > 0 ? d.u.dvbs2.symbolRate : p.cfg.symbolRate;
    } else if ((m >= VZ_MOD_QAM4 && m <= VZ_MOD_QAM256) || m == VZ_MOD_QAM_AUTO) {
        if (m == VZ_MOD_QAM_AUTO)
            v[0] = p.cfg.demodModType >= 0 ? p.cfg.demodModType : VZ_MOD_QAM64;
        v[1] = d.u.qam.annex;
        v[2] = d.u.qam.symbolRate > 0 ? d.u.qam.symbolRate : p.cfg.symbolRate;
    } else if (m == VZ_MOD_IQDIRECT) {
        v[1] = d.u.iq.iqType;
        v[2] = d.u.iq.sampleRate;
        v[3] = d.u.iq.bandwidth;
    } else if (m == VZ_MOD_DVBT) {
        v[1] = d.u.dvbt.codeRate == VZ_DVBT_AUTO_CODERATE ? p.cfg.codeRate : d.u.dvbt.codeRate;
        v[3] = d.u.dvbt.bandwidth;
    } else if (m == VZ_MOD_DVBT2) {
        v[1] = p.cfg.codeRate;
        v[3] = d.u.dvbt2.bandwidth;
    } else if (m == VZ_MOD_ISDBT) {
        v[3] = d.u.isdbt.bandwidth;
    } else if (m == VZ_MOD_DVBC2) {
        v[3] = d.u.dvbc2.bandwidth;
    }
}

// A selected PLP counts only if the configuration lists it. With PLPs 1 and 5, selecting 5 gives 5
// and selecting 7 gives 1; an empty list gives 0.
int T2PlpInUse(const Port& p)
{
    const int sel = p.selT2.u.dvbt2.plpId;
    if (sel >= 0 && InList(p.cfg.plps, sel))
        return sel;
    return p.cfg.plps.empty() ? 0 : p.cfg.plps.front();
}

// Looks for the selected PLP in each slice in turn, then falls back to the first PLP of the first
// slice that has one. Slices holding {} and {3, 4} give 3 when the selection matches nothing.
int C2PlpInUse(const Port& p)
{
    const int sel = p.selC2.u.dvbc2.plpId;
    for (const auto& s : p.cfg.c2Slices)
        if (InList(s.plps, sel))
            return sel;
    for (const auto& s : p.cfg.c2Slices)
        if (!s.plps.empty())
            return s.plps.front();
    return 0;
}

VzResult CheckStreamSelection(const Port& p, const VzStreamSelPars& s)
{
    const VzCaps& c = Caps(p);
    switch (s.type) {
    case VZ_STREAMSEL_DVBT2:
        if (!c.Has(VZ_CAP_DVBT2) && !c.Has(VZ_CAP_T2MI))
            return VOREZ_E_NOT_SUPPORTED;
        if (s.u.dvbt2.plpId != VZ_PLP_AUTO && !InList(p.cfg.plps, s.u.dvbt2.plpId))
            return VOREZ_E_INVALID_ARG;
        return VOREZ_OK;
    case VZ_STREAMSEL_DVBC2: {
        if (!c.Has(VZ_CAP_DVBC2))
            return VOREZ_E_NOT_SUPPORTED;
        const int ds = s.u.dvbc2.dataSliceId, plp = s.u.dvbc2.plpId;
        // An automatic PLP is accepted before the data slice id is looked at.
        if (plp == VZ_PLP_AUTO)
            return VOREZ_OK;
        for (const auto& sl : p.cfg.c2Slices)
            if ((ds == VZ_PLP_AUTO || ds == sl.id) && InList(sl.plps, plp))
                return VOREZ_OK;
        return VOREZ_E_INVALID_ARG;
    }
    case VZ_STREAMSEL_T2MI:
        if (!c.Has(VZ_CAP_T2MI))
            return VOREZ_E_NOT_SUPPORTED;
        // A transport-stream PID has 13 bits, hence the upper limit of 8191.
        if (s.u.t2mi.pid < 0 || s.u.t2mi.pid > 8191)
            return VOREZ_E_INVALID_ARG;
        if (s.u.t2mi.bitrate != VZ_T2MI_RATE_AUTO && (s.u.t2mi.bitrate < 1000 || s.u.t2mi.bitrate > 200'000'000))
            return VOREZ_E_INVALID_ARG;
        return VOREZ_OK;
    case VZ_STREAMSEL_DAB_ETI:
        return c.Has(VZ_CAP_DAB) ? VOREZ_OK : VOREZ_E_NOT_SUPPORTED;
    case VZ_STREAMSEL_DAB:
        if (!c.Has(VZ_CAP_DAB))
            return VOREZ_E_NOT_SUPPORTED;
        if (s.u.dab.streamType < VZ_DAB_STREAM_MPEG || s.u.dab.streamType > VZ_DAB_STREAM_TS)
            return VOREZ_E_INVALID_ARG;
        for (const auto& d : p.cfg.dab)
            if (d.subChannelId == s.u.dab.subChannelId)
                return VOREZ_OK;
        return VOREZ_E_INVALID_ARG;
    default:
        return VOREZ_E_INVALID_ARG;
    }
}

// Collects the full list first and then copies what fits, so the return value tells a caller how
// large an array to bring. The value type stored here decides which member of the value StatValue
// fills.
int StatCatalogue(const Port& p, VzStatistic* out, int capacity)
{
    const VzCaps& c = Caps(p);
    std::vector<std::pair<int, int>> ids; // id, value type
    if (c.Has(VZ_CAP_DEMOD)) {
        ids.push_back({VZ_STAT_RFLEVEL, VZ_STAT_VT_INT});
        ids.push_back({VZ_STAT_LOCK, VZ_STAT_VT_BOOL});
        ids.push_back({VZ_STAT_FEC_LOCK, VZ_STAT_VT_BOOL});
        ids.push_back({VZ_STAT_MER, VZ_STAT_VT_INT});
        ids.push_back({VZ_STAT_SNR, IsSatellite(p) ? VZ_STAT_VT_INT : VZ_STAT_VT_DOUBLE});
        // Two independent groups of error rates: the BCH and LDPC ones and the Viterbi and
        // Reed-Solomon ones. A port with both DVB-S and DVB-S2 lists both groups.
        const bool t2 = c.Has(VZ_CAP_DVBT2) || c.Has(VZ_CAP_DVBC2) || c.Has(VZ_CAP_DVBS2) || c.Has(VZ_CAP_T2MI);
        const bool layered = c.Has(VZ_CAP_DVBT) || c.Has(VZ_CAP_ISDBT) || c.Has(VZ_CAP_DVBS) || c.Has(VZ_CAP_ATSC) ||
                             c.Has(VZ_CAP_QAMA) || c.Has(VZ_CAP_QAMB) || c.Has(VZ_CAP_QAMC);
        if (t2)
            for (int id : {VZ_STAT_BER_POSTBCH, VZ_STAT_BER_POSTLDPC, VZ_STAT_BER_PREBCH, VZ_STAT_BER_PRELDPC})
                ids.push_back({id, VZ_STAT_VT_DOUBLE});
        if (layered)
            for (int id : {VZ_STAT_BER_POSTVIT, VZ_STAT_BER_PRERS, VZ_STAT_BER_PREVIT})
                ids.push_back({id, VZ_STAT_VT_DOUBLE});
        if (c.Has(VZ_CAP_T2MI))
            ids.push_back({VZ_STAT_T2MI_OVFS, VZ_STAT_VT_INT});
        if (c.Has(VZ_CAP_DVBT2))
            ids.push_back({VZ_STAT_T2_PLPS, VZ_STAT_VT_PLPLIST});
        if (c.Has(VZ_CAP_DVBC2))
            ids.push_back({VZ_STAT_C2_DSLICES, VZ_STAT_VT_C2SLICES});
        if (c.Has(VZ_CAP_DAB))
            ids.push_back({VZ_STAT_DAB_ENSEMBLE, VZ_STAT_VT_DABENSEMBLE});
    }
    // Outside the demodulator block, because a network port has these counters without being able
    // to demodulate.
    if (c.Has(VZ_CAP_IP))
        for (int id : {VZ_STAT_IP_LOST, VZ_STAT_IP_RECOVERED, VZ_STAT_IP_DUPLICATES})
            ids.push_back({id, VZ_STAT_VT_INT});
    const int n = static_cast<int>(ids.size());
    for (int i = 0; i < n && i < capacity; ++i) {
        out[i] = VzStatistic{};
        out[i].id = ids[static_cast<size_t>(i)].first;
        out[i].valueType = ids[static_cast<size_t>(i)].second;
    }
    return n;
}

// Expects id and subId to be set by the caller. The sequence is override, catalogue, values that
// need no lock, lock check, sub-id check, then the value itself; each stage may return early with
// its own result.
void StatValue(const Port& p, VzStatistic& s)
{
    for (const auto& o : p.overrides)
        if (o.id == s.id && (o.subId == VZ_STAT_SUBID_NONE || o.subId == s.subId)) {
            // The override is copied whole, including its result and type, and applies even to a
            // statistic the port lacks or while it is unlocked. The requested subId is put back
            // because a general override would otherwise overwrite it.
            const int sub = s.subId;
            s = o;
            s.subId = sub;
            return;
        }
    // The catalogue can produce at most 19 entries, so 64 leaves ample room.
    VzStatistic cat[64];
    const int n = std::min(StatCatalogue(p, cat, 64), 64);
    int type = -1;
    for (int i = 0; i < n; ++i)
        if (cat[i].id == s.id)
            type = cat[i].valueType;
    if (type < 0) {
        s.result = VOREZ_E_NOT_SUPPORTED;
        return;
    }
    s.valueType = type;
    // The DAB branch below counts its services and sub-channels up from the zeros written here.
    std::memset(&s.value, 0, sizeof s.value);
    const bool locked = p.Locked();
    // With no parameters set, -1 matches none of the mode tests below.
    const int mod = p.demodSet ? p.demod.modType : -1;
    s.result = VOREZ_OK;
    switch (s.id) {
    case VZ_STAT_RFLEVEL:
        s.value.i = p.signal ? p.cfg.rfLevel : -600;
        return;
    case VZ_STAT_LOCK:
    case VZ_STAT_FEC_LOCK:
        s.value.b = locked;
        return;
    default:
        break;
    }
    // Everything from here on needs lock, including the network counters.
    if (!locked) {
        s.result = VOREZ_E_NOT_LOCKED;
        return;
    }
    if (IsPlpStat(s.id) && (mod == VZ_MOD_DVBT2 || mod == VZ_MOD_DVBC2)) {
        // With PLPs 1 and 5 and PLP 1 in use, asking for 1 gives a value, 5 gives not locked and 7
        // gives an invalid argument. Asking without a sub-id rewrites subId to 1.
        const int inUse = mod == VZ_MOD_DVBT2 ? T2PlpInUse(p) : C2PlpInUse(p);
        if (s.subId == VZ_STAT_SUBID_NONE || s.subId == VZ_PLP_AUTO) {
            s.subId = inUse; // the PLP the value belongs to
        } else if (s.subId != inUse) {
            bool known = mod == VZ_MOD_DVBT2 && InList(p.cfg.plps, s.subId);
            for (const auto& sl : p.cfg.c2Slices)
                known = known || (mod == VZ_MOD_DVBC2 && InList(sl.plps, s.subId));
            // Values exist only for the PLP being decoded.
            s.result = known ? VOREZ_E_NOT_LOCKED : VOREZ_E_INVALID_ARG;
            return;
        }
    }
    if (IsLayerStat(s.id) && mod == VZ_MOD_ISDBT && !(s.subId == -1 || s.subId == 1 || s.subId == 2 || s.subId == 4)) {
        s.result = VOREZ_E_INVALID_ARG;
        return;
    }
    switch (s.id) {
    case VZ_STAT_MER:
        s.value.i = p.cfg.mer;
        return;
    case VZ_STAT_SNR:
        // The configured SNR is in tenths for the floating-point form: 305 becomes 30.5. The
        // integer form passes 305 on as it is.
        if (type == VZ_STAT_VT_INT)
            s.value.i = p.cfg.snr;
        else
            s.value.d = p.cfg.snr / 10.0;
        return;
    case VZ_STAT_T2MI_OVFS:
        s.value.i = 0;
        return;
    case VZ_STAT_T2_PLPS:
        if (mod != VZ_MOD_DVBT2) {
            s.result = VOREZ_E_NOT_LOCKED;
            return;
        }
        s.value.plps.count = static_cast<std::int32_t>(p.cfg.plps.size());
        for (size_t i = 0; i < p.cfg.plps.size(); ++i)
            s.value.plps.ids[i] = p.cfg.plps[i];
        return;
    case VZ_STAT_C2_DSLICES:
        if (mod != VZ_MOD_DVBC2) {
            s.result = VOREZ_E_NOT_LOCKED;
            return;
        }
        s.value.c2.count = static_cast<std::int32_t>(p.cfg.c2Slices.size());
        for (size_t i = 0; i < p.cfg.c2Slices.size(); ++i) {
            auto& o = s.value.c2.slices[i];
            o.id = p.cfg.c2Slices[i].id;
            o.plpCount = static_cast<std::int32_t>(p.cfg.c2Slices[i].plps.size());
            for (size_t k = 0; k < p.cfg.c2Slices[i].plps.size(); ++k)
                o.plps[k] = p.cfg.c2Slices[i].plps[k];
        }
        return;
    case VZ_STAT_DAB_ENSEMBLE: {
        if (mod != VZ_MOD_DAB) {
            s.result = VOREZ_E_NOT_LOCKED;
            return;
        }
        auto& e = s.value.dab;
        int cu = 0;
        for (const auto& d : p.cfg.dab) {
            if (e.serviceCount < VZ_MAX_DAB_SERVICES) {
                auto& svc = e.services[e.serviceCount++];
                std::strncpy(svc.label, d.label.c_str(), 16);
                svc.componentCount = 1;
                svc.components[0].subChannelId = d.subChannelId;
                svc.components[0].dataFlag = d.streamType == VZ_DAB_STREAM_TS ? 1 : 0;
                svc.components[0].ascty = d.streamType == VZ_DAB_STREAM_AAC ? 63 : 0;
            }
            auto& sc = e.subChannels[e.subChannelCount++];
            // Sub-channels are packed one behind the other. At 128 kbit/s the first takes 96 units
            // from address 0, so a second one of 64 kbit/s starts at 96 and takes 48.
            const int size = d.bitrateKbps * 3 / 4; // capacity units at protection 3-A
            sc.desc[0] = d.subChannelId;
            sc.desc[1] = cu;
            sc.desc[2] = size;
            sc.desc[3] = (1 << 8) | 3;
            sc.desc[4] = d.bitrateKbps;
            sc.desc[5] = d.streamType == VZ_DAB_STREAM_AAC ? 1 : 0;
            cu += size;
        }
        return;
    }
    case VZ_STAT_IP_LOST:
    case VZ_STAT_IP_RECOVERED:
    case VZ_STAT_IP_DUPLICATES: {
        std::int64_t lost = 0, recovered = 0, duplicates = 0;
        if (p.ipSource)
            p.ipSource->Counts(lost, recovered, duplicates);
        const std::int64_t v = s.id == VZ_STAT_IP_LOST ? lost : s.id == VZ_STAT_IP_RECOVERED ? recovered : duplicates;
        // The source counts in 64 bits, so the value is capped at INT32_MAX instead of wrapping to
        // a negative number.
        s.value.i = static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX));
        return;
    }
    default:
        s.value.d = p.cfg.ber; // the bit-error rates
        return;
    }
}

} // namespace vzsim
