#pragma once
// The DVB-T tuner settings dialogs: tuning by frequency, or by channel from
// the built-in channel plans of nine regions. The VZA-2135 and the VZU-235
// dialogs differ only in their control ids and in where two texts go.
//
// The main window runs one on the stack and writes the tuning values to the
// profile when it ends:
//     CDtu235AdapterSettingsDlg dlg(this, collaborators);
//     dlg.DoModal();
#include "TunerSettingsDlg.h"

#include <cstdint>

class CDvbtAdapterSettingsDlg : public CTunerSettingsDlg {
public:
    void OnTuneByChannelCheck();
    void OnSelchangeChannel();
    void OnSelchangeBand();
    // Region position k (0 to 8) becomes the band; its channels are listed.
    void OnBandChanged(int k);
    void FillChannelList();

protected:
    struct Texts {
        const char* title;
        bool regionToStatusBar; // "Channel List for %s is selected"
        bool channelNewline;    // "Channel %s has been selected" ends with a line feed
    };
    CDvbtAdapterSettingsDlg(QWidget* parent, Collaborators collaborators, Ids ids, Texts texts);
    void OnInitDialog() override;

private:
    Texts texts;
    const ChannelPlanEntry* channelTable = nullptr;
    std::int32_t channelCount = 0;
};

class CDta2135AdapterSettingsDlg : public CDvbtAdapterSettingsDlg {
public:
    static constexpr int IDD = 1341;
    enum : int {
        IDC_MER = 1078,
        IDC_LOCK = 1342,
        IDC_CHANNEL = 1354,
        IDC_BAND = 1355,
        IDC_FREQUENCY = 1357,
        IDC_MODULATION = 1359,
        IDC_BY_CHANNEL = 1360,
    };
    CDta2135AdapterSettingsDlg(QWidget* parent, Collaborators collaborators);
};

class CDtu235AdapterSettingsDlg : public CDvbtAdapterSettingsDlg {
public:
    static constexpr int IDD = 19;
    enum : int {
        IDC_MER = 1078,
        IDC_LOCK = 1318,
        IDC_CHANNEL = 1332,
        IDC_BAND = 1333,
        IDC_FREQUENCY = 1335,
        IDC_MODULATION = 1337,
        IDC_BY_CHANNEL = 1338,
    };
    CDtu235AdapterSettingsDlg(QWidget* parent, Collaborators collaborators);
};
