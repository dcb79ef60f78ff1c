#pragma once
// What the window shows of the selected input at each status refresh, from
// the adapter manager's cached status and statistics: the Signal and TS Sync
// LEDs, the RF lock texts, the PLP, data-slice and DAB service lists, the bit
// rate, the packet size or SDI standard. Lock and signal changes are
// reported once each; the flags carry that memory from refresh to refresh.
#include "window_logic/InputMessage.h"
#include "engine/receivers/C2DataSlice.h"
#include "engine/receivers/DabServiceEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct InputStatusFlags {
    bool signalDetected = false;
    bool rfSynced = false;
    bool plpListFilled = false;
    bool plpApplied = false;
    bool t2miPlpApplied = false;
    bool sdiSignalValid = false;
    friend bool operator==(const InputStatusFlags&, const InputStatusFlags&) = default;
};

// Statistic ids read at the refresh.
inline constexpr std::int32_t kStatRfLock = 512;      // bool: demodulator locked
inline constexpr std::int32_t kStatRfLevel = 5;       // int: tenths of a dBmV
inline constexpr std::int32_t kStatT2miOverflow = 11; // int: above 0 is a hardware overflow

struct InputStatusSnapshot {
    std::int32_t deviceType = 0;
    std::int32_t port = 0;
    bool portHasDemod = false;
    bool tsMode = true;
    bool iqMode = false;
    bool dabMode = false;
    bool sdiMode = false;
    bool rawMode = false;
    bool recordingActive = false;
    bool sdiCheckShownAndChecked = false;
    std::string modulation; // the modulation entry's text; "" for an empty list

    // The input-status cache.
    std::int64_t tsRate = 0; // bit/s
    bool locked = false;
    std::int32_t packetSizeCode = 0;
    // Statistics; unset when the port does not report them.
    std::optional<bool> rfLock;
    std::optional<std::int32_t> rfLevel;
    std::optional<std::int32_t> t2miOverflow;
    std::int32_t ioStandard = 0;
    std::int32_t ioSubStandard = 0;
    std::int32_t demodControl2 = 0; // third demodulation-control value (IQ rate)

    std::vector<std::int32_t> t2Plps;
    std::vector<C2DataSlice> c2Slices;
    std::vector<DabServiceEntry> dabServices;
    // The DAB service list as it stands.
    bool serviceListDropped = false;
    std::vector<std::string> serviceItems;
    std::int32_t dabServiceIndex = 0;
};

enum class PlpListAction {
    None,
    FillT2Plps,     // PLP list filled, entry 0 selected, its handler run
    FillDataSlices, // PLP and data-slice lists emptied, data slices filled, entry 0 selected, handler run
    ApplyPlpEdit,   // the PLP edit's apply handler run
};

enum class LedLook { Normal, Alarm };

struct InputStatusView {
    InputStatusFlags flags;
    InputMessages messages; // in order
    bool flashOnce = false; // the caption flashes once (lock lost)

    bool clearPlpLists = false; // PLP and data-slice lists emptied
    bool clearPlpEdit = false;  // PLP edit emptied
    LedLook signalLed = LedLook::Alarm;
    PlpListAction plpAction = PlpListAction::None;
    std::vector<std::string> plpItems; // the list filled by the action
    // After the list was filled, the refresh's remainder waits this long
    // (a timer, never a sleep); 0 for none.
    int holdMs = 0;

    // DAB service list.
    bool dabServiceIndexReset = false;                    // the stored index was out of range: set to 0
    std::optional<std::vector<std::string>> serviceItems; // the rebuilt list
    int serviceSelect = 0;
    bool runServiceHandler = false;

    bool hwOverflow = false; // the T2-MI overflow alarm is raised
    std::optional<std::string> rateUnit;
    std::optional<std::string> rateText;
    double tsRateMbps = 0;
    std::int32_t packetSizeCode = 0;

    // Packet size or format.
    std::optional<bool> tsSyncLedVisible;
    std::optional<LedLook> tsSyncLed;
    std::optional<bool> packetFieldsVisible; // the field and its two labels
    std::string packetText;
    std::optional<std::uint32_t> packetBackground;
    bool resetPacketTextColour = false;
    std::optional<std::int32_t> writerVideoStandard; // handed to the writer
    std::optional<std::int32_t> sdiVideoStandard;    // stored in the settings
};

InputStatusView RefreshInputStatus(const InputStatusSnapshot& in, const InputStatusFlags& previous);

// "%.03f" of the rate in Mbit/s, in Gbit/s from 1000 Mbit/s on, with its unit.
struct RateText {
    std::string value;
    std::string unit;
};
RateText FormatBitRate(double mbps);
