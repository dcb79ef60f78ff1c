/*
 * Holds what the tuner dialogs have in common: access to settings and statistics, the switch
 * between channel and frequency mode, and the frequency entry. A mode change is made in the
 * dialog's own controls and then repeated in the main window through co.main. A typed frequency
 * goes to the settings, then to the main window's field, and is tuned from there.
 */
#include "TunerSettingsDlg.h"

#include "res/HouseColors.h"
#include "controls/VzEdit.h"
#include "window_logic/TuningNumbers.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

#include <algorithm>

CTunerSettingsDlg::CTunerSettingsDlg(QWidget* parent, Collaborators collaborators, Ids controlIds)
    : ui::Dialog(parent),
      co(std::move(collaborators)),
      ids(controlIds)
{
}

CTunerSettingsDlg::~CTunerSettingsDlg() { DestroyWindow(); }

SettingsStore& CTunerSettingsDlg::Settings() const
{
    return co.settings != nullptr ? *co.settings : GetSettingsStore();
}

bool CTunerSettingsDlg::ReadBool(std::int32_t id, bool& value) const
{
    // A supplied reader replaces the adapter manager entirely; its false is returned without a
    // second try.
    if (co.statisticBool)
        return co.statisticBool(id, value);
    std::int32_t result = 0;
    return AdapterManager::GetInstance().GetStatisticBool(id, value, result);
}

bool CTunerSettingsDlg::ReadInt(std::int32_t id, std::int32_t& value) const
{
    if (co.statisticInt)
        return co.statisticInt(id, value);
    std::int32_t result = 0;
    return AdapterManager::GetInstance().GetStatisticInt(id, value, result);
}

void CTunerSettingsDlg::ShowChannelMode()
{
    // The frequency edit is only disabled, not hidden, while the main window hides its own.
    EnableWindow(ids.frequency, false);
    ShowWindow(ids.channel, true);
    EnableWindow(ids.channel, true);
    EnableWindow(ids.band, true);
    co.main.ShowChannelMode();
}

void CTunerSettingsDlg::ShowFrequencyMode()
{
    EnableWindow(ids.channel, false);
    EnableWindow(ids.band, false);
    ShowWindow(ids.frequency, true);
    EnableWindow(ids.frequency, true);
    co.main.ShowFrequencyMode();
}

void CTunerSettingsDlg::ShowStoredMode()
{
    const bool byChannel = Settings().GetTuneByChannel();
    CheckDlgButton(ids.byChannel, byChannel ? ui::BST_CHECKED : ui::BST_UNCHECKED);
    if (byChannel)
        ShowChannelMode();
    else
        ShowFrequencyMode();
}

void CTunerSettingsDlg::ShowStoredFrequency()
{
    auto* edit = Item<VzEdit>(ids.frequency);
    // Clears the red that an earlier refused entry may have left.
    edit->SetBkColor(house::kNormalBk);
    edit->update();
    // Below zero nothing was ever tuned: shown as 0, which the main window
    // takes as its default frequency, as it shows the stored value.
    SetDlgItemText(ids.frequency, QString::asprintf("%d", std::max(0, Settings().GetFrequencyKHz())));
}

void CTunerSettingsDlg::OnKillfocusFrequency()
{
    const std::int32_t kHz = IntValueOf(GetDlgItemText(ids.frequency).toStdString());
    // Stored before tuning is tried, so the value stays in the settings even if tuning fails.
    Settings().SetFrequencyKHz(kHz);
    // The main window parses its own field within the device's range.
    co.main.ShowFrequency(kHz);
    // Needs the main window's field already set, because the callback tunes to that field. Without
    // a callback the entry counts as refused.
    const bool tuned = co.applyTunerFrequency ? co.applyTunerFrequency() : false;
    auto* edit = Item<VzEdit>(ids.frequency);
    if (tuned) {
        edit->SetBkColor(house::kNormalBk);
    } else {
        co.reporter.Info("Wrong frequency setting\n", true, false);
        edit->SetBkColor(house::kRejectedBk);
    }
}
