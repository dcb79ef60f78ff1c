#pragma once
// Demodulation parameters, stream selections and statistics of a simulated
// demodulating port. All with the port's lock held.
#include <vector>

#include <vorez/VzDemodPars.h>
#include <vorez/VzStatistic.h>
#include <vorez/VzStreamSel.h>

#include "SimRegistry.h"

namespace vzsim {

VzResult CheckDemod(const Port& p, const VzDemodPars& pars);
// The four demodulation-control values.
void DemodValues(const Port& p, int v[4]);
// Writes the supported statistics (id, subId -1, value type); returns how
// many the port has (may exceed capacity).
int StatCatalogue(const Port& p, VzStatistic* out, int capacity);
// Fills result and value of one entry.
void StatValue(const Port& p, VzStatistic& s);
// PLP in use for DVB-T2 / DVB-C2 (an automatic selection gives the first).
int T2PlpInUse(const Port& p);
int C2PlpInUse(const Port& p);
VzResult CheckStreamSelection(const Port& p, const VzStreamSelPars& sel);
// Tuner range in Hz.
void TunerRange(const Port& p, std::int64_t& lo, std::int64_t& hi);

} // namespace vzsim
