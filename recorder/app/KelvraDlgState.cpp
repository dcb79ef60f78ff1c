// The application state: the enabling of the controls per state and the
// status text that goes with it.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"
#include "res/HouseColors.h"
#include "window_logic/StateControls.h"
#include "ui/StringTable.h"

// Carries one state into the window. Settings, port traits and flags are gathered into one input,
// LayOutStateControls turns that into a layout, and the layout is written to the controls and menu
// commands before the status text follows. SetState hands the new state down as an argument,
// because app.appState changes only after both steps. RefreshControls repeats the control half
// from the stored state and leaves out ShowStateText.
void CKelvraDlg::SetState(int state)
{
    UpdateControlsForState(state);
    app.appState = static_cast<AppState>(state);
}

void CKelvraDlg::RefreshControls() { ApplyStateControls(app.appState.load()); }

bool CKelvraDlg::RecordOffered() const
{
    // An SDI input records only a signal whose standard is known.
    return receptionReady && (!store.GetSdiMode() || sdiSignalValid);
}

void CKelvraDlg::UpdateControlsForState(int state)
{
    ApplyStateControls(state);
    ShowStateText(state);
}

void CKelvraDlg::ApplyStateControls(int state)
{
    const SettingsStore& s = store;
    StateWindowSettings in;
    in.recordMode = s.GetRecordMode();
    in.recordOption = s.GetRecordOption();
    in.deletionMethod = s.GetDeletionMethod();
    in.pidFilterActive = s.GetPidFilterActive();
    in.noAdapter = app.HasFlag(APP_FLAG_NO_ADAPTER);
    in.recordOffered = RecordOffered();
    in.adapterSettingsAvailable = adapterSettingsAvailable;
    in.scheduleMode = scheduleMode;
    in.remoteControl = remoteControl;
    in.sdiChecked = IsDlgButtonChecked(IDC_SDI_CHECK) == ui::BST_CHECKED;
    const StatePortTraits port{adapters.PortHasSdi(), adapters.PortHasAsi()};

    const StateControls layout = LayOutStateControls(static_cast<AppState>(state), in, port);
    // The layout can only withdraw a record request; without this flag recordRequested keeps its
    // value.
    if (layout.recordRequestCleared)
        recordRequested = false;
    for (const auto& [id, control] : layout.controls)
        ApplyControlLayout(id, control);
    for (const auto& [id, on] : layout.menuCommands)
        EnableMenuCommand(id, on);

    // The two colours follow what the controls show now.
    if (in.noAdapter)
        controls.adapterCombo->SetBkColor(house::kRejectedBk);
    else if (controls.adapterCombo->isEnabled())
        controls.adapterCombo->SetBkColor(house::kNormalBk);
    // The normal colour comes back only to an enabled field. A disabled one without the flag keeps
    // the colour it had last.
    if (app.HasFlag(APP_FLAG_FILE_ERROR))
        controls.recordFileEdit->SetBkColor(house::kRejectedBk);
    else if (controls.recordFileEdit->isEnabled())
        controls.recordFileEdit->SetBkColor(house::kNormalBk);
}

void CKelvraDlg::ShowStateText(int state)
{
    const bool noAdapter = app.HasFlag(APP_FLAG_NO_ADAPTER);
    // An alarm text reaches the log when its condition starts, not on every
    // refresh.
    QString alarm;
    // The order is the precedence, and the first condition that holds supplies the text: with no
    // adapter, an overflow stays unmentioned.
    if (noAdapter)
        alarm = ui::LoadString(adapters.GetStatus() == 2 ? 67 : 69);
    else if (!runFailure.isEmpty())
        alarm = runFailure; // says more than the file error it comes with
    else if (app.HasFlag(APP_FLAG_FILE_ERROR))
        alarm = ui::LoadString(70);
    else if (overflowShown)
        alarm = ui::LoadString(71);
    else if (!reorderFailure.isEmpty())
        alarm = reorderFailure;
    if (!alarm.isEmpty()) {
        // OnRecordingStopped stores its failure in lastStateAlarm before it calls SetState, so a
        // failure the worker has logged arrives here as a known text and goes to ShowStatus.
        if (alarm != lastStateAlarm)
            ShowAlarm(alarm);
        else
            ShowStatus(alarm);
        lastStateAlarm = alarm;
    } else {
        // Forgetting the text makes the same alarm count as new when its condition returns.
        lastStateAlarm.clear();
        QString text;
        if (state == APP_READY)
            text = ui::LoadString(72);
        else if (state == APP_STARTING || state == APP_RECORDING)
            text = ui::LoadString(73);
        else if (state == APP_STOPPING)
            text = ui::LoadString(76);
        ShowStatus(text);
    }
}
