// The options property sheet, opened from the Recorder menu.
#include "KelvraDlg.h"

#include "dialogs/options/OptionsSheet.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/ThreadMessages.h"

// Nothing after the dialog runs unless it was accepted.
void CKelvraDlg::OnOptions()
{
    MainSettings& settings = *this;
    COptionsSheet sheet(settings, {&store, [this] { worker.PostToThread(WM_RESET_FILE_INDEX, 0, 0); }}, this);
    const OptionsChanges changes = sheet.DoModal();
    if (!changes.accepted)
        return;
    if (changes.loggingChanged)
        PostLoggingSwitch();
    // Runs on every accepted dialog, whether or not the record mode changed.
    OnRecordMode(store.GetRecordMode());
    if (changes.trapSendingChanged)
        PostTrapSending();
}

// Hands the logging thread the flag's value at the moment of posting, as 1 or 0 in a payload, so
// the thread need not read this window's member.
void CKelvraDlg::PostLoggingSwitch()
{
    logger.PostToThread(WM_ENABLE_LOGGING, 0, NewPayload<std::uint8_t>(loggingEnabled ? 1 : 0));
}
