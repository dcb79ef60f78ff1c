#pragma once
// The main window's tuning controls that the tuner settings dialogs drive:
// modulation 1102, channel 1118, frequency 1109 and the labels 1132 ("Mhz"),
// 1134 ("Freq:") and 1135 ("Channel:"), reached through the main window; the
// constellation list 1103 beside the modulation is read only.
#include <cstdint>
#include <string>

namespace ui {
class Dialog;
}

struct MainTuningControls {
    enum : int {
        kModulation = 1102,
        kConstellation = 1103,
        kFrequency = 1109,
        kChannel = 1118,
        kMhzLabel = 1132,
        kFreqLabel = 1134,
        kChannelLabel = 1135,
    };

    ui::Dialog* window = nullptr; // none: the dialog drives nothing outside itself

    // The channel list in place of the frequency entry, or the other way round.
    void ShowChannelMode() const;
    void ShowFrequencyMode() const;
    // The texts of the selected modulation and constellation; empty for none.
    std::string ModulationText() const;
    std::string ConstellationText() const;
    void SelectChannel(int index) const;
    // "%.3d.%.3d": whole MHz and thousandths.
    void ShowFrequency(std::int32_t kHz) const;
};
