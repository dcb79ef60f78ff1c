/*
 * Gives a ready-made set of demodulation parameters for one capability code, so that a caller can
 * start from plausible values and change only what it needs. The result is plain data built from
 * the argument alone.
 */
#include <vorez/VzSim.h>

#include <vorez/VzConstants.h>

namespace vzsim {

VzDemodPars DefaultDemodPars(int cap)
{
    VzDemodPars d{};
    switch (cap) {
    case VZ_CAP_DVBS2:
        d.modType = VZ_MOD_DVBS2;
        d.u.dvbs2 = {0xF, 3, 48, 12, -1};
        break;
    case VZ_CAP_DVBS:
        d.modType = VZ_MOD_DVBS_QPSK;
        d.u.dvbs = {0xF, 48, -1};
        break;
    case VZ_CAP_DVBT2:
        d.modType = VZ_MOD_DVBT2;
        d.u.dvbt2 = {4, 0};
        break;
    case VZ_CAP_DVBT:
        d.modType = VZ_MOD_DVBT;
        d.u.dvbt = {0xF, 4, 0xF0, 0xF00, 0xF000, 0xF0000};
        break;
    case VZ_CAP_DVBC2:
        d.modType = VZ_MOD_DVBC2;
        d.u.dvbc2 = {8};
        break;
    case VZ_CAP_ISDBT:
        d.modType = VZ_MOD_ISDBT;
        d.u.isdbt = {32, 0, 13};
        break;
    case VZ_CAP_ATSC:
        d.modType = VZ_MOD_ATSC;
        break;
    case VZ_CAP_QAMA:
        // The three QAM capabilities share the automatic modulation and differ by annex, which
        // CheckDemod maps back to the capability it requires.
        d.modType = VZ_MOD_QAM_AUTO;
        d.u.qam = {VZ_QAM_J83_A, 15, 6900000};
        break;
    case VZ_CAP_QAMB:
        d.modType = VZ_MOD_QAM_AUTO;
        d.u.qam = {VZ_QAM_J83_B, 15, -1};
        break;
    case VZ_CAP_QAMC:
        d.modType = VZ_MOD_QAM_AUTO;
        d.u.qam = {VZ_QAM_J83_C, -1, 5274000};
        break;
    case VZ_CAP_IQ:
        d.modType = VZ_MOD_IQDIRECT;
        d.u.iq = {8000000, 0, 9142857};
        break;
    case VZ_CAP_DAB:
        d.modType = VZ_MOD_DAB;
        break;
    // An unlisted capability returns the zero-initialised structure with no modulation chosen.
    default:
        break;
    }
    return d;
}

} // namespace vzsim
