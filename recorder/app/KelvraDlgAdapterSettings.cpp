// Adapter > Settings: the settings dialog of the selected IP input or tuner.
#include "KelvraDlg.h"

#include "dialogs/adapter_settings/AdapterSettingsChoice.h"
#include "dialogs/adapter_settings/DvbtAdapterSettingsDlg.h"
#include "dialogs/adapter_settings/Dtu234AdapterSettingsDlg.h"
#include "dialogs/adapter_settings/IpAdapterSettingsDlg.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

// The tuning values a tuner dialog changed, from the store into the current
// section.
void WriteTunerValues(const SettingsStore& s)
{
    ProfileSection::WriteInt(ResString(IDS_TUNE_BY_CHANNEL), s.GetTuneByChannel() ? 1 : 0);
    // The section holds the band counted from 0 while the store counts from 1: band 3 is written
    // as 2.
    ProfileSection::WriteInt(ResString(IDS_BAND), s.GetBand() - 1);
    ProfileSection::WriteInt(ResString(IDS_CHANNEL), s.GetChannel());
    ProfileSection::WriteInt(ResString(IDS_FREQUENCY), s.GetFrequencyKHz());
    ProfileSection::WriteInt(ResString(IDS_MODULATION), s.GetModulation());
}

} // namespace

// Picks the dialog by device type and port number, and does nothing when there is none for them.
// IP inputs and tuners then take separate paths: the IP path ends by applying the address
// controls, the tuner path by writing the tuning values and refreshing the controls.
void CKelvraDlg::OnAdapterSettings()
{
    const std::int32_t type = adapters.GetDeviceType();
    const AdapterSettingsDialog which = AdapterSettingsDialogFor(type, adapters.GetPortNumber());
    if (which == AdapterSettingsDialog::None)
        return;

    if (which == AdapterSettingsDialog::Ip || which == AdapterSettingsDialog::DualLink) {
        // The dialog works on the window's own address and frequency controls and calls back into
        // UpdateIpSettings. These borrowed pointers and the captured window hold because the
        // dialog is modal and ends within this function.
        const CDta160AdapterSettingsDlg::Collaborators ip{&store, [this] { UpdateIpSettings(); }, controls.ipAddress,
                                                          controls.frequencyEdit, type};
        if (which == AdapterSettingsDialog::DualLink) {
            CDta2162AdapterSettingsDlg dlg(this, ip);
            dlg.DoModal();
        } else {
            CDta160AdapterSettingsDlg dlg(this, ip);
            dlg.DoModal();
        }
        // Runs however the dialog was closed, as its result is not looked at.
        OnKillfocusIpAddress();
        return;
    }

    // The tuner dialogs act through these callbacks, so tuning goes through the same window
    // methods and state as the main controls.
    CTunerSettingsDlg::Collaborators tuner;
    tuner.main.window = this;
    tuner.applyTunerFrequency = [this] { return ApplyFrequencyEntry(); };
    tuner.selectChannel = [this](int channel) { ApplyChannelEntry(channel); };
    tuner.configureReception = [this] {
        // The result is stored as well as returned, so the window's own flag agrees with what the
        // dialog was told.
        receptionReady = ConfigureReception();
        return receptionReady;
    };
    tuner.selectModulation = [this](const std::string& modulation, const std::string& constellation) {
        return SelectTunerModulation(modulation, constellation);
    };
    tuner.fillChannelCombo = [this](int band) { FillChannelCombo(band); };
    tuner.fillAtscChannelCombo = [this](int band) { FillAtscChannelCombo(band); };
    // Table and count are set together, because the count bounds the reads of the table.
    tuner.setChannelTable = [this](const ChannelPlanEntry* table, std::int32_t count) {
        currentChannelTable = table;
        currentChannelCount = count;
    };
    // The dialog gets the live store rather than a copy, so its changes are in force before it
    // closes.
    tuner.settings = &store;
    tuner.reporter = reporter;
    if (which == AdapterSettingsDialog::Dta2135) {
        CDta2135AdapterSettingsDlg dlg(this, tuner);
        dlg.DoModal();
    } else if (which == AdapterSettingsDialog::Dtu235) {
        CDtu235AdapterSettingsDlg dlg(this, tuner);
        dlg.DoModal();
    } else {
        CDtu234AdapterSettingsDlg dlg(this, tuner);
        dlg.DoModal();
    }
    // Escape too: the dialog has changed the settings already, and the
    // profile must not be left behind them.
    WriteTunerValues(store);
    // Record follows the set-up the dialog made.
    RefreshControls();
}
