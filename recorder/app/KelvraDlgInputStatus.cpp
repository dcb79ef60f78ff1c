// The live input status: LEDs, rates, lists and the RF level.
#include "KelvraDlg.h"

#include "KelvraDlgIds.h"
#include "window_logic/InputStatusModel.h"
#include "window_logic/RfLevelView.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzVidStdInfo.h>

#include <QTimer>

namespace {

int LedState(LedLook look) { return look == LedLook::Alarm ? 1 : 0; }

} // namespace

// One pass of the live display. It takes a snapshot of the adapter, the store and the combos, has
// RefreshInputStatus compare it with the six flags of the previous pass, and applies the resulting
// view. The work is split in two, here and in ShowStatusRest, so that a waiting time can lie
// between the halves.
void CKelvraDlg::RefreshStatusDisplay()
{
    // Passes that arrive during a hold are dropped, not queued.
    if (statusHeld)
        return;

    InputStatusSnapshot in;
    in.deviceType = adapters.GetDeviceType();
    in.port = adapters.GetPortNumber();
    in.portHasDemod = adapters.PortHasDemod();
    in.tsMode = store.IsTsMode();
    in.iqMode = store.GetIqMode();
    in.dabMode = store.GetDabMode();
    in.sdiMode = store.GetSdiMode();
    in.rawMode = store.GetRawMode();
    in.recordingActive = store.GetRecordingActive();
    // A hidden check box counts as not checked, whatever state it still carries.
    in.sdiCheckShownAndChecked = IsWindowVisible(IDC_SDI_CHECK) && IsDlgButtonChecked(IDC_SDI_CHECK) != 0;
    const int count = ComboGetCount(IDC_MODULATION);
    // The stored index can lie beyond the present list: 7 with five entries falls back to 0. With
    // an empty list the index becomes 0 as well, and no text is read.
    if (store.GetModulation() >= count)
        store.SetModulation(0);
    if (count > 0)
        in.modulation = ComboGetLBText(IDC_MODULATION, store.GetModulation()).toStdString();
    adapters.GetInputStatus(in.tsRate, in.locked, in.packetSizeCode);
    std::int32_t result = 0;
    bool lock = false;
    // A statistic enters the snapshot only if it could be read; otherwise its field keeps the
    // initial state instead of a made-up 0.
    if (adapters.GetStatisticBool(kStatRfLock, lock, result))
        in.rfLock = lock;
    std::int32_t value = 0;
    if (adapters.GetStatisticInt(kStatRfLevel, value, result))
        in.rfLevel = value;
    if (adapters.GetStatisticInt(kStatT2miOverflow, value, result))
        in.t2miOverflow = value;
    in.ioStandard = store.GetIoStandard();
    in.ioSubStandard = store.GetIoSubStandard();
    std::int32_t d0 = 0, d1 = 0, d3 = 0;
    // Only the third of the four values is passed on; the others are received because the call
    // delivers all four.
    adapters.GetDemodControl(d0, d1, in.demodControl2, d3);
    adapters.GetT2PlpList(in.t2Plps);
    adapters.GetC2PlpList(in.c2Slices);
    if (in.dabMode)
        adapters.GetDabServiceList(in.dabServices);
    in.serviceListDropped = ComboGetDroppedState(IDC_MODULATION_OPTION);
    for (int i = 0; i < ComboGetCount(IDC_MODULATION_OPTION); ++i)
        in.serviceItems.push_back(ComboGetLBText(IDC_MODULATION_OPTION, i).toStdString());
    in.dabServiceIndex = store.GetDabServiceIndex();

    // Initialised by position, so the order here must follow the declaration of InputStatusFlags.
    const InputStatusFlags previous{signalDetected, rfSynced,       plpListFilled,
                                    plpApplied,     t2miPlpApplied, sdiSignalValid};
    const InputStatusView view = RefreshInputStatus(in, previous);
    // The new flags are stored before any handler below runs, so a flag that a handler changes is
    // not overwritten by this pass.
    signalDetected = view.flags.signalDetected;
    rfSynced = view.flags.rfSynced;
    plpListFilled = view.flags.plpListFilled;
    plpApplied = view.flags.plpApplied;
    t2miPlpApplied = view.flags.t2miPlpApplied;
    sdiSignalValid = view.flags.sdiSignalValid;
    for (const InputMessage& m : view.messages)
        reporter(m.level, m.text, m.toStatusBar, m.toLog);
    if (view.flashOnce)
        FlashWindow(1);
    // Clearing comes before the switch, so a list can be emptied and filled anew in the same pass.
    if (view.clearPlpLists) {
        ComboResetContent(IDC_PLP);
        ComboResetContent(IDC_DATA_SLICE);
    }
    if (view.clearPlpEdit)
        SetDlgItemText(IDC_PLP_EDIT, QString());
    controls.signalLed->SetCheck(LedState(view.signalLed));
    switch (view.plpAction) {
    case PlpListAction::FillT2Plps:
    case PlpListAction::FillDataSlices: {
        // T2 PLPs and data slices have separate lists, but IDC_PLP is emptied in both cases, so
        // that no older PLP entries stay beside new slices.
        const int list = view.plpAction == PlpListAction::FillT2Plps ? IDC_PLP : IDC_DATA_SLICE;
        ComboResetContent(IDC_PLP);
        if (list == IDC_DATA_SLICE)
            ComboResetContent(IDC_DATA_SLICE);
        for (const std::string& item : view.plpItems)
            ComboAddString(list, QString::fromStdString(item));
        // The first entry is selected and its handler called directly, so a fresh list takes
        // effect as if the operator had picked that entry.
        ComboSetCurSel(list, 0);
        if (list == IDC_PLP)
            OnSelchangePlp();
        else
            OnSelchangeDataSlice();
        break;
    }
    case PlpListAction::ApplyPlpEdit:
        OnKillfocusPlp();
        break;
    case PlpListAction::None:
        break;
    }
    // Kept for OnSelchangeModulationOption, which looks up the chosen service in this copy.
    // Outside DAB mode the last list stays.
    if (in.dabMode)
        dabServices = in.dabServices;
    if (view.holdMs <= 0) {
        ShowStatusRest(view, in.sdiMode);
        return;
    }
    // The device settles on the PLP just chosen: the refresh goes on after
    // that, while the window keeps running.
    statusHeld = true;
    // The view and the SDI flag are captured by copy because the locals are gone when the timer
    // fires. Passing this as context cancels the call if the window is destroyed first. With
    // holdMs at 500, passes during the next half second return at the statusHeld check.
    QTimer::singleShot(view.holdMs, this, [this, view, sdi = in.sdiMode] {
        statusHeld = false;
        ShowStatusRest(view, sdi);
    });
}

// The second half of a pass, run at once or after the hold. It works from the captured view, and
// sdiMode is the value at snapshot time, not the store's present one. Optional fields that are
// absent leave their controls unchanged.
void CKelvraDlg::ShowStatusRest(const InputStatusView& view, bool sdiMode)
{
    if (view.dabServiceIndexReset)
        store.SetDabServiceIndex(0);
    if (view.serviceItems) {
        ComboResetContent(IDC_MODULATION_OPTION);
        for (const std::string& item : *view.serviceItems)
            ComboAddString(IDC_MODULATION_OPTION, QString::fromStdString(item));
        ComboSetCurSel(IDC_MODULATION_OPTION, view.serviceSelect);
    }
    // Must follow the refill above, since the handler reads the current selection from the combo.
    if (view.runServiceHandler)
        OnSelchangeModulationOption();
    if (view.hwOverflow)
        OnHwOverflow(0, 0);
    if (view.rateUnit && GetDlgItemText(IDC_BIT_RATE_UNIT) != QString::fromStdString(*view.rateUnit))
        SetDlgItemText(IDC_BIT_RATE_UNIT, QString::fromStdString(*view.rateUnit));
    if (view.rateText)
        controls.bitRateEdit->SetTextIfChanged(QString::fromStdString(*view.rateText));
    tsRateMbps = view.tsRateMbps;
    packetSizeCode = view.packetSizeCode;
    if (view.tsSyncLedVisible)
        ShowWindow(IDC_TS_SYNC_LED, *view.tsSyncLedVisible);
    if (view.tsSyncLed)
        controls.tsSyncLed->SetCheck(LedState(*view.tsSyncLed));
    if (view.packetFieldsVisible) {
        for (int id : {IDC_PACKET_SIZE, IDC_PACKET_SIZE_LABEL, IDC_PACKET_SIZE_UNIT})
            ShowWindow(id, *view.packetFieldsVisible);
    }
    if (view.packetBackground)
        controls.packetSizeEdit->SetBkColor(*view.packetBackground);
    if (view.resetPacketTextColour)
        controls.packetSizeEdit->ResetTextColor();
    controls.packetSizeEdit->SetTextIfChanged(QString::fromStdString(view.packetText));
    if (view.writerVideoStandard) {
        // The header of an SDI recording describes the standard on the wire.
        VzVidStdInfo info{};
        // If the standard cannot be looked up, the writer keeps the one it had.
        if (VzGetVidStdInfo(*view.writerVideoStandard, info) == VOREZ_OK)
            writer.SetVideoStandard(*view.writerVideoStandard, info);
    }
    if (view.sdiVideoStandard)
        store.SetSdiVideoStandard(*view.sdiVideoStandard);
    // Record follows the SDI signal through the state table; the status
    // text of the moment stays.
    if (sdiMode)
        RefreshControls();
}

// A level that cannot be read stays empty instead of becoming 0, so RfLevelDisplayFor can tell a
// missing reading from a real one. The bar range depends on device type and port.
void CKelvraDlg::ShowRfLevel(int deviceType)
{
    if (!ShowsRfLevel(deviceType))
        return;
    std::optional<std::int32_t> level;
    std::int32_t value = 0, result = 0;
    if (adapters.GetStatisticInt(kStatRfLevel, value, result))
        level = value;
    const RfLevelDisplay shown = RfLevelDisplayFor(level, RfLevelBarRange(deviceType, adapters.GetPortNumber()));
    controls.rfLevelBar->SetTextColor(shown.textOverBar, shown.textOverBackground);
    controls.rfLevelBar->SetPos(shown.position);
    controls.rfLevelBar->SetWindowText(QString::fromStdString(shown.text));
    if (shown.background)
        controls.rfLevelBar->SetBkColor(*shown.background);
}
