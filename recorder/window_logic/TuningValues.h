#pragma once
// The values behind the tuning fields that need no device: IQ sample rate,
// T2-MI output rate and PID, PLP number, data-slice choice, LNB supply, and
// the range check of the spare frequency field.
#include <cstdint>
#include <optional>
#include <string>

// ---- IQ sample rate ----
// The bandwidth text's sample rate, bandwidth x 8 / 7; 0 for an unknown text.
std::int32_t SampleRateForBandwidth(const std::string& bandwidthText);

// ---- T2-MI output ----
inline constexpr std::int32_t kT2miRateAuto = -1;
inline constexpr std::int32_t kT2miDefaultPid = 4096;
inline constexpr std::int32_t kT2miMaxPid = 8190;

struct T2miRateEntry {
    std::int32_t rate = kT2miRateAuto;
    std::string text; // what the rate field then shows
};
// A rate of 0 (also "Auto" or an empty text) means automatic.
T2miRateEntry ParseT2miRate(const std::string& text);
T2miRateEntry AutoT2miRate();

struct T2miPidEntry {
    std::int32_t pid = 0;
    std::optional<std::string> text; // set when the field is rewritten
};
// Clamped to 0..8190 without rewriting the field; an empty field becomes "0".
T2miPidEntry ParseT2miPid(const std::string& text);

// ---- PLP ----
inline constexpr std::int32_t kPlpAutomatic = -2;
inline constexpr std::int32_t kPlpMax = 255;

struct PlpEntry {
    std::int32_t plp = kPlpAutomatic;
    std::optional<std::string> text; // set when the field is rewritten
    bool refused = false;            // no PLP number: nothing is applied
};
// Empty: automatic choice; above 255: 255, written back; anything but
// decimal digits (blanks around them allowed) is refused.
PlpEntry ParsePlpNumber(const std::string& text);

// The data slice a selection index stands for: an index beyond the list is
// the last slice; nothing when no slice is selected or there are none.
std::optional<int> DataSliceIndex(int selectedIndex, int sliceCount);

// ---- LNB ----
struct LnbSetting {
    bool enable = false;
    int voltage = 0; // volts: 0, 13 or 18
    bool tone = false;
    friend bool operator==(const LnbSetting&, const LnbSetting&) = default;
};
// The LNB entry of the modulation option list (0 off, 1 horizontal, 2 with
// the 22 kHz tone, 3 vertical, 4 with the tone); nothing for other values,
// which leave the LNB alone.
std::optional<LnbSetting> LnbForOption(int option);
// The five entries of the option list for a port with LNB control.
inline constexpr const char* kLnbOptionTexts[] = {"LNB Disabled", "Horizontal", "H + 22 kHz", "Vertical", "V + 22 kHz"};

// ---- Spare frequency field ----
// Replacement text of the field when its value lies outside 80 to 248 MHz (in Hz).
std::optional<std::string> HiddenEditReplacement(const std::string& text);
