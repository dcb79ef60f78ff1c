#pragma once
// What the three tuner settings dialogs share: the main window's tuning
// controls they drive, the frequency entry, the switch between tuning by
// frequency and by channel, and the receiver's lock read at opening.
#include "MainTuningControls.h"
#include "engine/threads/Reporter.h"
#include "ui/Dialog.h"

#include <cstdint>
#include <functional>
#include <string>

class SettingsStore;
struct ChannelPlanEntry;

class CTunerSettingsDlg : public ui::Dialog {
public:
    enum : int {
        IDC_APPLY = 1154,
        IDC_CLOSE = 1106,
    };

    // What the main window does for the dialog.
    struct Collaborators {
        MainTuningControls main;
        std::function<bool()> applyTunerFrequency; // tunes to the main frequency field
        std::function<void(int channel)> selectChannel;
        std::function<bool()> configureReception;
        // Sets the main window's modulation and constellation, by their
        // texts, and the reception up for them; false when the port offers
        // either not.
        std::function<bool(const std::string& modulation, const std::string& constellation)> selectModulation;
        std::function<void(int band)> fillChannelCombo;
        std::function<void(int band)> fillAtscChannelCombo;
        // The main window's channel list behind its channel combo.
        std::function<void(const ChannelPlanEntry* table, std::int32_t count)> setChannelTable;
        // The cached statistics; empty: the adapter manager's.
        std::function<bool(std::int32_t id, bool& value)> statisticBool;
        std::function<bool(std::int32_t id, std::int32_t& value)> statisticInt;
        SettingsStore* settings = nullptr; // null: GetSettingsStore()
        Reporter reporter;                 // ReportMessage when empty
    };

    // The dialog's own controls.
    struct Ids {
        int modulation, channel, band, frequency, byChannel, lock, mer;
    };

    ~CTunerSettingsDlg() override;

    // The frequency edit lost the focus: its kHz tuned through the main window.
    void OnKillfocusFrequency();
    // Whether opening found the statistics it shows.
    bool StatisticsRead() const { return statisticsRead; }

protected:
    CTunerSettingsDlg(QWidget* parent, Collaborators collaborators, Ids ids);
    void OnOK() override { EndDialog(ui::IDOK); }

    SettingsStore& Settings() const;
    void ShowChannelMode();
    void ShowFrequencyMode();
    void ShowStoredMode();
    // The stored kHz in the edit, in the normal colour.
    void ShowStoredFrequency();
    bool ReadBool(std::int32_t id, bool& value) const;
    bool ReadInt(std::int32_t id, std::int32_t& value) const;

    Collaborators co;
    Ids ids;
    bool statisticsRead = false;
};
