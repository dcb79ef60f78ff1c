/*
 * Runs the settings dialog of the ATSC and QAM tuner, writing choices through at once instead of
 * collecting them for a final confirmation. Band and tuning mode go straight into the settings
 * store, while the modulation is handed to the main window, whose answer is then shown. The
 * channel list is rebuilt from the stored band, so a band must be stored before the list is
 * filled.
 */
#include "Dtu234AdapterSettingsDlg.h"

#include "TunerChannelLists.h"
#include "TunerTemplate.h"
#include "window_logic/AtscChannels.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzStatistic.h>

// The final 0 stands for the MER control, which this dialog does not have.
CDtu234AdapterSettingsDlg::CDtu234AdapterSettingsDlg(QWidget* parent, Collaborators collaborators)
    : CTunerSettingsDlg(parent, std::move(collaborators),
                        {IDC_MODULATION, IDC_CHANNEL, IDC_BAND, IDC_FREQUENCY, IDC_BY_CHANNEL, IDC_LOCK, 0})
{
    SetWindowText(QStringLiteral("VZU-234 Adapter Settings"));
    CreateTunerControls(*this, ids, true);
    OnKillFocus(IDC_FREQUENCY, [this] { OnKillfocusFrequency(); });
    OnCommand(IDC_BY_CHANNEL, [this] { OnTuneByChannelCheck(); });
    OnSelChange(IDC_MODULATION, [this] { OnSelchangeModulation(); });
    OnSelChange(IDC_BAND, [this] { OnSelchangeBand(); });
    OnCommand(IDC_CLOSE, [this] { EndDialog(ui::IDOK); });
}

void CDtu234AdapterSettingsDlg::OnInitDialog()
{
    SettingsStore& s = Settings();
    EnableWindow(IDC_MODULATION, true);
    ComboResetContent(IDC_MODULATION);
    for (std::string_view name : kAtscModulationNames)
        ComboAddString(IDC_MODULATION, QString::fromUtf8(name.data(), qsizetype(name.size())));
    // The main window holds the choice as a modulation and a constellation.
    ComboSetCurSel(IDC_MODULATION, AtscModulationEntry(co.main.ModulationText(), co.main.ConstellationText()));

    // A band outside the four schemes is shown, and listed, as the default one.
    const int band = AtscBand(s.GetBand());
    if (band != s.GetBand())
        s.SetBand(band);
    // Reads the band back from the store, so it has to follow the correction above.
    FillAtscLists();
    ComboResetContent(IDC_BAND);
    for (std::string_view name : kAtscBandNames)
        ComboAddString(IDC_BAND, QString::fromUtf8(name.data(), qsizetype(name.size())));
    // Stored bands count from 1 and combo entries from 0: band 3 selects entry 2.
    ComboSetCurSel(IDC_BAND, band - 1);

    ShowStoredFrequency();
    ShowStoredMode();

    bool lock = false;
    // A failed read leaves the lock text alone and flashes the window; statisticsRead keeps the
    // outcome.
    statisticsRead = ReadBool(VZ_STAT_LOCK, lock);
    if (statisticsRead)
        SetDlgItemText(IDC_LOCK, QStringLiteral("Receiver Lock Status: ") +
                                     (lock ? QStringLiteral("Locked") : QStringLiteral("Unlocked")));
    else
        FlashWindow(2);
}

void CDtu234AdapterSettingsDlg::OnTuneByChannelCheck()
{
    const bool byChannel = IsDlgButtonChecked(IDC_BY_CHANNEL) == ui::BST_CHECKED;
    Settings().SetTuneByChannel(byChannel);
    if (byChannel)
        ShowChannelMode();
    else
        ShowFrequencyMode();
}

// Does nothing without a valid entry or without the main window's callback. Otherwise the entry is
// split into the modulation and constellation pair the main window works with.
void CDtu234AdapterSettingsDlg::OnSelchangeModulation()
{
    const int selected = ComboGetCurSel(IDC_MODULATION);
    if (selected < 0 || selected >= int(kAtscModulationChoices.size()) || !co.selectModulation)
        return;
    const AtscModulationChoice& choice = kAtscModulationChoices[size_t(selected)];
    co.selectModulation(std::string(choice.modulation), std::string(choice.constellation));
    // The entry shows what the main window took: the port may offer only one
    // of the two modulations.
    ComboSetCurSel(IDC_MODULATION, AtscModulationEntry(co.main.ModulationText(), co.main.ConstellationText()));
    // The main window laid its tuning controls out again.
    ShowStoredMode();
}

void CDtu234AdapterSettingsDlg::OnSelchangeBand() { SelectBand(ComboGetCurSel(IDC_BAND)); }

// Takes a list position, not a band number; position 0 stores band 1. A position outside the list,
// such as -1, leaves the store and the channel lists as they are.
void CDtu234AdapterSettingsDlg::SelectBand(int k)
{
    if (k < 0 || k >= int(kAtscBandNames.size()))
        return;
    Settings().SetBand(k + 1);
    ComboSetCurSel(IDC_BAND, k);
    FillAtscLists();
}

void CDtu234AdapterSettingsDlg::FillAtscLists()
{
    const SettingsStore& s = Settings();
    ComboResetContent(IDC_CHANNEL);
    for (const std::string& line : AtscChannelLines(s.GetBand()))
        ComboAddString(IDC_CHANNEL, QString::fromStdString(line));
    ComboSetCurSel(IDC_CHANNEL, AtscChannelLine(s.GetBand(), s.GetChannel()));
    // The main window's channel combo, when connected, follows the same band.
    if (co.fillAtscChannelCombo)
        co.fillAtscChannelCombo(s.GetBand());
}
