/*
 * Drives the DVB-T tuner dialogs, in which the region chosen decides the channel table and the
 * channel chosen is a position in that table. A region change stores the band, switches the table,
 * passes it on through a callback and refills the list; in channel mode it then selects the
 * channel again. Choices are stored as they are made. The two concrete classes at the end supply
 * only control ids and texts.
 */
#include "DvbtAdapterSettingsDlg.h"

#include "window_logic/ChannelPlan.h"
#include "TunerChannelLists.h"
#include "TunerTemplate.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"

#include <vorez/VzStatistic.h>

CDvbtAdapterSettingsDlg::CDvbtAdapterSettingsDlg(QWidget* parent, Collaborators collaborators, Ids controlIds,
                                                 Texts dialogTexts)
    : CTunerSettingsDlg(parent, std::move(collaborators), controlIds),
      texts(dialogTexts)
{
    SetWindowText(QString::fromUtf8(texts.title));
    CreateTunerControls(*this, ids, false);
    OnKillFocus(ids.frequency, [this] { OnKillfocusFrequency(); });
    OnCommand(ids.byChannel, [this] { OnTuneByChannelCheck(); });
    OnSelChange(ids.channel, [this] { OnSelchangeChannel(); });
    OnSelChange(ids.band, [this] { OnSelchangeBand(); });
    OnCommand(IDC_CLOSE, [this] { EndDialog(ui::IDOK); });
}

void CDvbtAdapterSettingsDlg::OnInitDialog()
{
    SettingsStore& s = Settings();
    EnableWindow(ids.modulation, false);
    ComboResetContent(ids.modulation);
    ComboAddString(ids.modulation, QStringLiteral("DVB-T"));
    ComboSetCurSel(ids.modulation, s.GetModulation());

    ComboResetContent(ids.band);
    for (const std::string& line : DvbtRegionLines())
        ComboAddString(ids.band, QString::fromStdString(line));
    // A fresh profile's band 0, or a band without a plan, shows the default
    // region instead of reading past the plans.
    const int position = DvbtBandPosition(s.GetBand());
    ComboSetCurSel(ids.band, position);
    // Stores the band shown and loads its table. In channel mode it can also put 0 into the
    // frequency edit, so the stored frequency is shown only after it.
    OnBandChanged(position);

    ShowStoredFrequency();
    ShowStoredMode();

    bool fecLock = false;
    bool lock = false;
    std::int32_t mer = 0;
    // The reads stop at the first failure, and the texts are set only when all three succeeded.
    statisticsRead = ReadBool(VZ_STAT_FEC_LOCK, fecLock) && ReadBool(VZ_STAT_LOCK, lock) && ReadInt(VZ_STAT_MER, mer);
    if (statisticsRead) {
        SetDlgItemText(ids.lock,
                       QString::asprintf("%s %s", "Receiver Lock Status:", fecLock && lock ? "Locked" : "Unlocked"));
        // The value is in tenths of a dB: 253 is shown as 25.3dB.
        SetDlgItemText(ids.mer, QString::asprintf("%s %.1fdB", "Estimated MER:", mer / 10.0));
    } else {
        FlashWindow(2);
    }
}

void CDvbtAdapterSettingsDlg::OnTuneByChannelCheck()
{
    const bool byChannel = IsDlgButtonChecked(ids.byChannel) == ui::BST_CHECKED;
    Settings().SetTuneByChannel(byChannel);
    if (byChannel)
        ShowChannelMode();
    else
        ShowFrequencyMode();
}

void CDvbtAdapterSettingsDlg::OnSelchangeBand() { OnBandChanged(ComboGetCurSel(ids.band)); }

// Position k is 0-based and the stored band is k + 1, so k = 2 stores band 3 and uses region and
// table 2. The position is checked first because it indexes the plan.
void CDvbtAdapterSettingsDlg::OnBandChanged(int k)
{
    if (k < 0 || k >= ChannelPlan::kRegionCount)
        return;
    SettingsStore& s = Settings();
    s.SetBand(k + 1);
    const ChannelPlan& plan = GetChannelPlan();
    const ChannelPlanRegion& region = plan.regions[size_t(k)];
    // Points into the plan and is not owned. The count must change with it, since
    // OnSelchangeChannel checks against the count before indexing the table.
    channelTable = plan.tables[size_t(k)].data();
    channelCount = region.channelCount;
    if (co.setChannelTable)
        co.setChannelTable(channelTable, channelCount);
    co.reporter.Info(TempString("Channel List for %s is selected", region.regionName.c_str()).view(),
                     texts.regionToStatusBar, true);
    ComboSetCurSel(ids.band, k);
    // Uses the band stored above, so it cannot move before SetBand.
    FillChannelList();
    if (s.GetTuneByChannel())
        OnSelchangeChannel();
}

void CDvbtAdapterSettingsDlg::FillChannelList()
{
    const SettingsStore& s = Settings();
    if (co.fillChannelCombo)
        co.fillChannelCombo(s.GetBand());
    ComboResetContent(ids.channel);
    EnableWindow(ids.channel, true);
    for (const std::string& line : DvbtChannelLines(s.GetBand() - 1))
        ComboAddString(ids.channel, QString::fromStdString(line));
    ComboSetCurSel(ids.channel, s.GetChannel());
}

// Reached from the combo and from OnBandChanged. A position outside the current table raises an
// alarm and leaves the stored channel unchanged.
void CDvbtAdapterSettingsDlg::OnSelchangeChannel()
{
    const int k = ComboGetCurSel(ids.channel);
    co.main.SelectChannel(k);
    if (k < 0 || k >= channelCount || channelTable == nullptr) {
        co.reporter.Alarm("Selected channel out of channel list range !", true, true);
        return;
    }
    if (co.selectChannel)
        co.selectChannel(k);
    co.reporter.Info(TempString("Channel %s has been selected%s", channelTable[k].channelName.c_str(),
                                texts.channelNewline ? "\n" : "")
                         .view(),
                     true, true);
    // Stored as a position in the list, the form in which FillChannelList selects it again.
    Settings().SetChannel(k);
    SetDlgItemText(ids.frequency, QStringLiteral("0"));
}

// Here the region text is kept off the status bar and the channel text ends with a line feed; the
// VZU-235 class below does the reverse.
CDta2135AdapterSettingsDlg::CDta2135AdapterSettingsDlg(QWidget* parent, Collaborators collaborators)
    : CDvbtAdapterSettingsDlg(parent, std::move(collaborators),
                              {IDC_MODULATION, IDC_CHANNEL, IDC_BAND, IDC_FREQUENCY, IDC_BY_CHANNEL, IDC_LOCK, IDC_MER},
                              {"VZA-2135 Adapter Settings", false, true})
{
}

CDtu235AdapterSettingsDlg::CDtu235AdapterSettingsDlg(QWidget* parent, Collaborators collaborators)
    : CDvbtAdapterSettingsDlg(parent, std::move(collaborators),
                              {IDC_MODULATION, IDC_CHANNEL, IDC_BAND, IDC_FREQUENCY, IDC_BY_CHANNEL, IDC_LOCK, IDC_MER},
                              {"VZU-235 Adapter Settings", true, false})
{
}
