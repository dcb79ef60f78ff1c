// Adapter manager: the caches of input status, statistics and demodulation
// control, their refreshes (polling thread) and their getters (any thread).
#include "engine/adapters/AdapterManager.h"

#include "engine/settings/SettingsStore.h"

#include <vorez/VzStreamSel.h>

#include <algorithm>
#include <cstring>

namespace {

using Guard = std::lock_guard<std::mutex>;

constexpr std::int32_t kAsctyDabPlus = 63;

} // namespace

// Every call needs its own failures object for its query, since the comparison is with the last
// condition of that same query.
template <typename F>
bool AdapterManager::Polled(RepeatedFailure<std::string>& failures, F&& query)
{
    // Under receiverLock. The query's reports are held back: those of a
    // success pass, those of a failure only when they differ from the last.
    context.BeginHold();
    const bool ok = query();
    std::vector<AdapterManagerContext::HeldReport> held = context.EndHold();
    // The texts joined in order form the condition. A failure that reports the same texts again
    // counts as the same one, while a changed result name inside a text makes it new.
    std::string condition;
    for (const auto& h : held)
        condition += h.text + '\n';
    // Track stands first so that it also runs for a success. With ok in front, the short circuit
    // would skip it and the end of a failure would go unrecorded.
    const bool pass = failures.Track(!ok, condition) || ok;
    // Passed to the manager's own Report, not the context's, after the hold has ended.
    if (pass)
        for (const auto& h : held)
            Report(h.level, h.text, h.toStatusBar, h.toLog);
    return ok;
}

// The result says only that a device was attached, not that the queries succeeded. Rate and status
// are asked and cached separately, so when one fails its last good value stays while the other is
// renewed.
bool AdapterManager::RefreshInputStatus()
{
    if (!attached)
        return false;
    std::int32_t size = 0;
    bool locked = false;
    std::int64_t rate = 0;
    bool statusOk = false;
    bool rateOk = false;
    {
        Guard guard(receiverLock);
        if (CReceiver* r = Usable()) {
            statusOk = Polled(inputStatusFailures, [&] { return r->GetInputStatus(size, locked); });
            rateOk = Polled(tsRateFailures, [&] { return r->GetTsRate(rate); });
        }
    }
    // Taken after receiverLock is released, since inputStatusLock is never held with another. The
    // results wait in locals until then.
    Guard guard(inputStatusLock);
    if (rateOk)
        tsRate = rate;
    if (statusOk) {
        inputLocked = locked;
        packetSizeCode = size;
    }
    return true;
}

// Starts from -1 for both values and stores them whatever happens. Without a usable receiver the
// settings therefore receive -1 and -1, not the last detected standard.
void AdapterManager::RefreshIoStandard()
{
    Guard device(deviceLock);
    int value = -1;
    int subValue = -1;
    {
        Guard guard(receiverLock);
        if (CReceiver* r = Usable())
            Polled(ioStandardFailures, [&] { return r->DetectIoStandard(value, subValue); });
    }
    settings.SetIoStandard(value);
    settings.SetIoSubStandard(subValue);
}

// Holds deviceLock throughout, which also guards statisticsScratch, and takes receiverLock only
// for the query. statisticsLock is held just for the swap.
void AdapterManager::RefreshStatistics()
{
    Guard device(deviceLock);
    if (!attached)
        return;
    // Filled aside and swapped in, so that a getter never waits for the device.
    std::fill(statisticsScratch.begin(), statisticsScratch.end(), VzStatistic{});
    // Starts as the capacity of the scratch array, the most entries that the query may write.
    int count = kMaxStatistics;
    bool ok = false;
    {
        Guard guard(receiverLock);
        if (CReceiver* r = Usable())
            ok = Polled(statisticsFailures, [&] { return r->GetStatistics(statisticsScratch.data(), count); });
    }
    // A failed query may have filled some entries. They are wiped and the count set to 0, so the
    // getters find nothing instead of old or partial values.
    if (!ok) {
        std::fill(statisticsScratch.begin(), statisticsScratch.end(), VzStatistic{});
        count = 0;
    }
    Guard guard(statisticsLock);
    // The swap exchanges the buffers without copying entries. The scratch then holds the previous
    // statistics, which is why each refresh clears it first. Both vectors keep kMaxStatistics
    // entries.
    statistics.swap(statisticsScratch);
    statisticCount = std::clamp(count, 0, kMaxStatistics);
}

// Returns without touching the cache when no device is attached. A missing or unusable receiver
// counts as a failed refresh, because ok stays false.
void AdapterManager::RefreshDemodControl()
{
    Guard device(deviceLock);
    if (!attached)
        return;
    int values[4] = {0, 0, 0, 0};
    bool ok = false;
    {
        Guard guard(receiverLock);
        if (CReceiver* r = Usable())
            ok = Polled(demodControlFailures,
                        [&] { return r->GetDemodControl(values[0], values[1], values[2], values[3]); });
    }
    if (ok) {
        for (int i = 0; i < 4; ++i)
            demodControl[i] = values[i];
    } else {
        // The loop starts at 1, so the first value keeps what the last good refresh stored. A test
        // of that value for -1 would not show the failure; demodControlRefreshFailed does.
        for (int i = 1; i < 4; ++i)
            demodControl[i] = -1;
    }
    demodControlRefreshFailed = !ok;
}

// Gives the last values under one lock, so the lock flag and the packet size come from the same
// refresh. Before the first successful refresh they are 0, false and 0.
bool AdapterManager::GetInputStatus(std::int64_t& rate, bool& locked, std::int32_t& packetSize)
{
    Guard guard(inputStatusLock);
    rate = tsRate;
    locked = inputLocked;
    packetSize = packetSizeCode;
    return true;
}

// The caller holds statisticsLock and must finish with the pointer before releasing it, because a
// refresh swaps the array. -1 for valueType or subId matches anything, so with several entries of
// one id the first in the device's order is returned.
const VzStatistic* AdapterManager::FindStatistic(std::int32_t id, std::int32_t valueType, std::int32_t subId) const
{
    for (int i = 0; i < statisticCount; ++i) {
        const VzStatistic& s = statistics[i];
        if (s.id != id || (valueType != -1 && s.valueType != valueType))
            continue;
        if (subId != -1 && s.subId != subId)
            continue;
        return &s;
    }
    return nullptr;
}

// True also for an entry whose own result is an error: it tells that the id is present, not that
// its value is usable.
bool AdapterManager::HasStatistic(std::int32_t id) const
{
    Guard guard(statisticsLock);
    return FindStatistic(id, -1) != nullptr;
}

// False has two meanings. Without an entry, value and result stay as the caller set them; with an
// entry whose query failed, both are written and result holds the error code. Callers that tell
// these apart should preset result.
bool AdapterManager::GetStatisticInt(std::int32_t id, std::int32_t& value, std::int32_t& result)
{
    Guard guard(statisticsLock);
    const VzStatistic* s = FindStatistic(id, VZ_STAT_VT_INT);
    if (!s)
        return false;
    value = s->value.i;
    result = s->result;
    return result == VOREZ_OK;
}

// Follows GetStatisticInt in its results. subId picks one of several entries with the same id, and
// its default of -1 takes the first.
bool AdapterManager::GetStatisticDouble(std::int32_t id, double& value, std::int32_t& result, std::int32_t subId)
{
    Guard guard(statisticsLock);
    const VzStatistic* s = FindStatistic(id, VZ_STAT_VT_DOUBLE, subId);
    if (!s)
        return false;
    value = s->value.d;
    result = s->result;
    return result == VOREZ_OK;
}

// The type is matched before value.b is read, so an id stored with another value type counts as
// not found.
bool AdapterManager::GetStatisticBool(std::int32_t id, bool& value, std::int32_t& result)
{
    Guard guard(statisticsLock);
    const VzStatistic* s = FindStatistic(id, VZ_STAT_VT_BOOL);
    if (!s)
        return false;
    value = s->value.b;
    result = s->result;
    return result == VOREZ_OK;
}

namespace {

// The first entry with the id whose query succeeded.
const VzStatistic* FindValid(const std::vector<VzStatistic>& statistics, int count, std::int32_t id)
{
    // Failed entries are passed over, so a later entry with the same id can still answer.
    // FindStatistic would stop at the first one.
    for (int i = 0; i < count; ++i)
        if (statistics[i].id == id && statistics[i].result == VOREZ_OK)
            return &statistics[i];
    return nullptr;
}

} // namespace

// The ids are copied while the lock is held, so the caller's list does not change with later
// refreshes. On false the list keeps its earlier contents.
bool AdapterManager::GetT2PlpList(std::vector<std::int32_t>& plps)
{
    Guard guard(statisticsLock);
    const VzStatistic* s = FindValid(statistics, statisticCount, VZ_STAT_T2_PLPS);
    if (!s)
        return false;
    const VzPlpList& list = s->value.plps;
    // The count comes from the device data and is bounded by the array: a negative one gives an
    // empty list, one above VZ_MAX_PLPS gives VZ_MAX_PLPS ids.
    plps.assign(list.ids, list.ids + std::clamp(list.count, 0, VZ_MAX_PLPS));
    return true;
}

bool AdapterManager::GetC2PlpList(std::vector<C2DataSlice>& slices)
{
    Guard guard(statisticsLock);
    const VzStatistic* s = FindValid(statistics, statisticCount, VZ_STAT_C2_DSLICES);
    if (!s)
        return false;
    const VzC2SliceList& list = s->value.c2;
    slices.clear();
    // Both levels are bounded in the same way, the slices here and the PLPs of each slice below.
    for (int i = 0; i < std::clamp(list.count, 0, VZ_MAX_C2_SLICES); ++i) {
        const VzC2DataSlice& in = list.slices[i];
        C2DataSlice out;
        out.id = in.id;
        out.plps.assign(in.plps, in.plps + std::clamp(in.plpCount, 0, VZ_MAX_C2_SLICE_PLPS));
        slices.push_back(std::move(out));
    }
    return true;
}

bool AdapterManager::GetDabServiceList(std::vector<DabServiceEntry>& services)
{
    // Cleared before the lookup, so unlike the PLP getters this one leaves an empty list on false.
    services.clear();
    Guard guard(statisticsLock);
    const VzStatistic* s = FindValid(statistics, statisticCount, VZ_STAT_DAB_ENSEMBLE);
    if (!s)
        return false;
    services = BuildDabServiceList(s->value.dab);
    return true;
}

// Makes one entry per sub-channel, also for one that no service refers to. Such an entry gets no
// label and keeps the default kind of DabServiceEntry.
std::vector<DabServiceEntry> AdapterManager::BuildDabServiceList(const VzDabEnsemble& ensemble)
{
    const int subChannelCount = std::clamp(ensemble.subChannelCount, 0, VZ_MAX_DAB_SUBCHANNELS);
    const int serviceCount = std::clamp(ensemble.serviceCount, 0, VZ_MAX_DAB_SERVICES);

    // Pointers are sorted so that the ensemble stays unchanged. Sub-channels with ids 5, 2 and 9
    // are listed as 2, 5, 9, and equal ids keep their received order.
    std::vector<const VzDabSubChannel*> order;
    for (int i = 0; i < subChannelCount; ++i)
        order.push_back(&ensemble.subChannels[i]);
    std::stable_sort(order.begin(), order.end(),
                     [](const VzDabSubChannel* a, const VzDabSubChannel* b) { return a->desc[0] < b->desc[0]; });

    std::vector<DabServiceEntry> list;
    for (const VzDabSubChannel* sub : order) {
        DabServiceEntry e;
        e.subChannelId = sub->desc[0];
        bool found = false;
        // The first component that refers to the sub-channel decides label and kind; found then
        // ends both loops, so later services sharing the sub-channel are not shown.
        for (int s = 0; s < serviceCount && !found; ++s) {
            const VzDabService& service = ensemble.services[s];
            const int components = std::clamp(service.componentCount, 0, VZ_MAX_DAB_COMPONENTS);
            for (int c = 0; c < components && !found; ++c) {
                const VzDabComponent& comp = service.components[c];
                if (comp.subChannelId != e.subChannelId)
                    continue;
                found = true;
                // The label may fill its array without a terminating null, so its length is
                // limited to the array size.
                e.label.assign(service.label, strnlen(service.label, sizeof service.label));
                if (comp.dataFlag)
                    e.kind = DAB_KIND_DATA;
                else if (comp.ascty >= 0 && comp.ascty <= 2)
                    e.kind = DAB_KIND_MPEG;
                else if (comp.ascty == kAsctyDabPlus)
                    e.kind = DAB_KIND_DABPLUS;
                else
                    e.kind = DAB_KIND_OTHER;
            }
        }
        e.selection[0] = sub->desc[0];
        e.selection[1] = sub->desc[1];
        e.selection[2] = sub->desc[2];
        e.selection[3] = sub->desc[3];
        e.selection[4] = sub->desc[5];
        // Derived from the kind set above. A component without the data flag and with ascty 63
        // becomes DAB_KIND_DABPLUS and so VZ_DAB_STREAM_AAC; ascty 1 leads to VZ_DAB_STREAM_MPEG;
        // data, other kinds and unmatched sub-channels use VZ_DAB_STREAM_TS.
        e.selection[5] = e.kind == DAB_KIND_MPEG      ? VZ_DAB_STREAM_MPEG
                         : e.kind == DAB_KIND_DABPLUS ? VZ_DAB_STREAM_AAC
                                                      : VZ_DAB_STREAM_TS;
        list.push_back(std::move(e));
    }
    return list;
}

// All four outputs are written even when the result is false, so callers must check the result
// before using them.
bool AdapterManager::GetDemodControl(std::int32_t& value0, std::int32_t& value1, std::int32_t& value2,
                                     std::int32_t& value3)
{
    value0 = demodControl[0];
    value1 = demodControl[1];
    value2 = demodControl[2];
    value3 = demodControl[3];
    // Values of a failed refresh are not the device's: not valid.
    return value0 != -1 && !demodControlRefreshFailed;
}
