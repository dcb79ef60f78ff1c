// The six timers of the main window.
#include "KelvraDlg.h"

#include "core/KelvraApp.h"

void CKelvraDlg::OnTimer(int timerId)
{
    switch (timerId) {
    case 2: {
        // The status refresh: the buffer load while a recording runs.
        const AppState state = GetKelvraApp().appState.load();
        if (state == APP_RECORDING || state == APP_STOPPING)
            ShowBufferLoad();
        break;
    }
    default:
        break;
    }
}
