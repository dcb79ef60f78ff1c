// Adapter selection, channel lists and the size displays.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/AtscChannels.h"
#include "window_logic/SettingsProfile.h"
#include "window_logic/ScheduleStore.h"
#include "window_logic/SizeEstimate.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "engine/threads/ThreadMessages.h"
#include "res/StringTable.h"

#include <vorez/VzConstants.h>
#include <vorez/VzHwFuncDesc.h>

namespace {

// Handles the change of the selected adapter and the displays that depend on it. ChangeAdapter is
// the hub: it refuses a change during a run, has the worker select the adapter, reloads the
// settings, then sets up the controls, the reception and the record file in that order. The two
// channel fillers rebuild one combo box from the band and channel in the store. UpdateSizeDisplays
// passes the recording options and the measured input rate to EstimateSizes and shows the result.
constexpr std::int32_t kDeviceNeedingReception = 2131;
// Bands count from 1 in the store, so this default selects position 2 of the channel plan.
constexpr int kDefaultBand = 3;

} // namespace

// The combo box already shows the new row here; when ChangeAdapter refuses, it puts the old row
// back.
void CKelvraDlg::OnSelchangeAdapter() { ChangeAdapter(ComboGetCurSel(IDC_ADAPTER)); }

// A null port is a normal argument: ChangeAdapter passes it when no adapter is attached.
void CKelvraDlg::ShowSelectedDevice(const VzHwFuncDesc* port)
{
    if (port == nullptr) {
        statusBar->ShowDevice(nullptr);
        return;
    }
    CFmkStatusBar::DeviceInfo info{port->typeNumber, VzDescString(*port, VZ_DESC_TYPE_NAME),
                                   VzDescString(*port, VZ_DESC_IF_LONG)};
    statusBar->ShowDevice(&info);
}

void CKelvraDlg::WriteWindowPosition()
{
    // A window that is not visible leaves the saved position as it is.
    if (!isVisible())
        return;
    // The frame's corner, as the close writes it and the start restores it.
    const QPoint p = GetRestoredPosition();
    SettingsProfile::SaveWindowPosition(p.x(), p.y());
}

// Returns false only when a run is starting, recording or stopping, with nothing changed but the
// combo box put back. True means the change was carried through, not that reception was set up;
// receptionReady holds that.
bool CKelvraDlg::ChangeAdapter(int index)
{
    const AppState state = app.appState.load();
    if (state == APP_STARTING || state == APP_RECORDING || state == APP_STOPPING) {
        // The worker would stop the reception under the running recording.
        ComboSetCurSel(IDC_ADAPTER, app.adapterIndex.load());
        FlashWindow(3);
        return false;
    }
    if (adapterInfoDlg != nullptr)
        adapterInfoDlg->hide();
    WriteWindowPosition();
    plpListFilled = plpApplied = t2miPlpApplied = false;
    app.flags = 0;
    // This must come before the settings are loaded and the port is looked up, since the steps
    // below ask the adapter manager about the newly selected port.
    SendToWorker(WM_SELECT_ADAPTER, static_cast<std::uint64_t>(index), 0);

    MigrateLegacySchedules();
    LoadSettings();
    const VzHwFuncDesc* port = adapters.IsAttached() ? adapters.GetSelectedFunction() : nullptr;
    if (port != nullptr && port->caps.Has(VZ_CAP_IP)) {
        const VzTsIpPars* ip = store.GetIpParameters();
        const TempString perSource("%s_%d.%d.%d.%d:%d", ProfileSection::Get().c_str(), int(ip->ip[0]), int(ip->ip[1]),
                                   int(ip->ip[2]), int(ip->ip[3]), int(ip->port));
        ProfileSection::Set(perSource.str());
        MigrateLegacySchedules();
        LoadSettings();
    }
    // Nothing records now: flags left in this section by an earlier run
    // would keep its schedules from ever starting.
    ClearScheduleRunFlags();
    ShowSelectedDevice(port);
    UpdateInputControls(false);

    EnableWindow(IDC_RECORD, true);
    receptionReady = ConfigureReception();
    // Only this device type loses Record here when its set-up fails; for other types Record stays
    // enabled at this step.
    if (!receptionReady && adapters.GetDeviceType() == kDeviceNeedingReception)
        EnableWindow(IDC_RECORD, false);
    previousRecordFile.assign(1, kNoRecordFile);
    ApplyRecordFile();
    // The option's controls came with the load and the state just set.
    OnRecordMode(store.GetRecordMode());
    WriteWindowPosition();
    return true;
}

// The argument is ignored: the band comes from the store, and a stored 0 is replaced by the
// default there, not just for this list.
void CKelvraDlg::FillChannelCombo(int)
{
    SettingsStore& s = store;
    if (s.GetBand() == 0)
        s.SetBand(kDefaultBand);
    const int position = s.GetBand() - 1;
    const ChannelPlan& plan = GetChannelPlan();
    // The table pointer and the count are cleared together, so that they never describe a band
    // other than the listed one.
    if (position < 0 || position >= ChannelPlan::kRegionCount) {
        // No plan for this band: an empty list.
        currentChannelTable = nullptr;
        currentChannelCount = 0;
        ComboResetContent(IDC_CHANNEL);
        return;
    }
    const ChannelPlanRegion& region = plan.regions[position];
    currentChannelTable = plan.tables[position].data();
    currentChannelCount = region.channelCount;
    const TempString text("Channel List for %s is selected", region.regionName.c_str());
    ShowStatus(QString::fromStdString(text.str()));
    reporter.Info(text.str(), false, true);
    EnableWindow(IDC_CHANNEL, true);
    ComboResetContent(IDC_CHANNEL);
    for (std::int32_t k = 0; k < currentChannelCount; ++k) {
        const ChannelPlanEntry& e = currentChannelTable[k];
        // The plan holds kHz: a centre of 474000 is listed as 474.000.
        ComboAddString(IDC_CHANNEL, QString::asprintf("%s: %.3f Mhz", e.channelName.c_str(), e.centreKHz / 1000.0));
    }
    // The stored channel is used directly as the row, so the rows must keep the order of the
    // plan's table.
    ComboSetCurSel(IDC_CHANNEL, s.GetChannel());
}

// Also ignores its argument. Unlike FillChannelCombo it leaves currentChannelTable alone and has
// AtscChannelLine work out the row from band and channel.
void CKelvraDlg::FillAtscChannelCombo(int)
{
    const SettingsStore& s = store;
    EnableWindow(IDC_CHANNEL, true);
    ComboResetContent(IDC_CHANNEL);
    for (const std::string& line : AtscChannelLines(s.GetBand()))
        ComboAddString(IDC_CHANNEL, QString::fromStdString(line));
    ComboSetCurSel(IDC_CHANNEL, AtscChannelLine(s.GetBand(), s.GetChannel()));
}

void CKelvraDlg::UpdateSizeDisplays()
{
    const SettingsStore& s = store;
    std::int64_t rate = 0;
    bool locked = false;
    std::int32_t code = 0;
    adapters.GetInputStatus(rate, locked, code);
    SizeInputs in;
    in.recordMode = s.GetRecordMode();
    in.recordOption = s.GetRecordOption();
    in.deletionMethod = s.GetDeletionMethod();
    in.loopFile = s.GetLoopFile();
    in.fileDurationSec = fileDurationSec;
    in.maxSizeMb = maxSizeMb;
    in.rateBitsPerSecond = rate;
    in.tsRateMbps = tsRateMbps;
    in.eraseAgeHours = s.GetEraseAgeHours();
    in.maxFiles = s.GetMaxFiles();
    const SizeDisplays shown = EstimateSizes(in);

    // Kept in the window as well as shown, so the limit in bytes stays available after this call.
    maxFileSizeBytes = shown.maxFileSizeBytes;
    if (shown.fileDuration.seconds)
        controls.durationDisplay->SetSeconds(*shown.fileDuration.seconds);
    else
        SetDlgItemText(IDC_DURATION_ESTIMATE, QString::fromStdString(shown.fileDuration.text));
    // Unit labels are written only when their text differs, which spares needless updates when
    // only the value beside them changes.
    auto unit = [this](int id, const std::string& text) {
        const QString label = QString::fromStdString(text);
        if (GetDlgItemText(id) != label)
            SetDlgItemText(id, label);
    };
    SetDlgItemText(IDC_SIZE_ESTIMATE, QString::fromStdString(shown.fileSize.value));
    unit(IDC_SIZE_ESTIMATE_UNIT, shown.fileSize.unit);
    // Without a total, the required size and its unit keep their previous text.
    if (shown.totalSize) {
        SetDlgItemText(IDC_REQUIRED_SIZE, QString::fromStdString(shown.totalSize->value));
        unit(IDC_REQUIRED_SIZE_UNIT, shown.totalSize->unit);
    }
}
