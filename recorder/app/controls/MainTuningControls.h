#pragma once
// The main window's tuning controls that the tuner settings dialogs drive for
// as long as they are open: they show, hide, enable, fill, select and label
// them. The window owns the controls.
class QLabel;
class VzCombo;
class VzEdit;

struct MainTuningControls {
    VzCombo* modulation = nullptr;  // 1102: the dialog's modulation entry is selected
    VzCombo* channel = nullptr;     // 1118: shown in channel mode, the chosen channel selected
    VzEdit* frequency = nullptr;    // 1109: shown in frequency mode, "%.3d.%.3d"
    QLabel* mhzLabel = nullptr;     // 1132: "Mhz", in frequency mode
    QLabel* freqLabel = nullptr;    // 1134: "Freq:", in frequency mode
    QLabel* channelLabel = nullptr; // 1135: "Channel:", in channel mode
};
