#pragma once
// The ATSC and annex-B QAM tuner's settings: the modulation and the
// frequency. Its four North-American channel numbering schemes are labels
// only; no channel of them tunes anything.
#include "TunerSettingsDlg.h"

class CDtu234AdapterSettingsDlg : public CTunerSettingsDlg {
public:
    static constexpr int IDD = 18;
    enum : int {
        IDC_LOCK = 1077,
        IDC_CHANNEL = 1107,
        IDC_BAND = 1110,
        IDC_FREQUENCY = 1112,
        IDC_MODULATION = 1114,
        IDC_BY_CHANNEL = 1120,
    };

    CDtu234AdapterSettingsDlg(QWidget* parent, Collaborators collaborators);

    void OnTuneByChannelCheck();
    void OnSelchangeModulation();
    void OnSelchangeBand();
    void SelectBand(int k);
    void FillAtscLists();

protected:
    void OnInitDialog() override;
};
