/*
 * Builds a port description and settings from the adapter manager, the settings store and the
 * dialog's inner state, lays them out with LayOutInputControls and compares the resulting controls
 * with the dialog. A property that the layout leaves unset is not compared.
 */
#include "support/InputLayoutCheck.h"

#include "KelvraDlgIds.h"
#include "support/WindowInside.h"
#include "window_logic/InputLayout.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/settings/SettingsStore.h"

#include <vorez/VzConstants.h>

#include <gtest/gtest.h>

namespace testsupport {

void ExpectControlsFollowTheLayout(CKelvraDlg& dlg)
{
    AdapterManager& manager = AdapterManager::GetInstance();
    // The next line dereferences the selected function, so without one the check ends here.
    ASSERT_NE(manager.GetSelectedFunction(), nullptr);
    InputPortInfo port{manager.GetDeviceType(), manager.GetPortNumber(), manager.GetSelectedFunction()->caps, {}};
    int apsk = 0, sub = 0;
    // When the query fails, apskIoValue keeps its initial value.
    if (manager.GetDeviceIoConfig(1, VZ_IOCONFIG_APSK, apsk, sub) == VOREZ_OK)
        port.apskIoValue = apsk;
    const SettingsStore& store = GetSettingsStore();
    InputLayoutSettings settings;
    settings.modulation = store.GetModulation();
    settings.modulationOption = store.GetModulationOption();
    settings.modulationEx = WindowInside(dlg).modulationEx;
    settings.frequencyKHz = store.GetFrequencyKHz();
    settings.sdiMode = store.GetSdiMode();
    settings.dabMode = store.GetDabMode();
    const InputLayout layout = LayOutInputControls(port, settings, 0, true);
    for (const auto& [id, control] : layout.controls) {
        // Names the control's id in failures reported within this pass of the loop.
        SCOPED_TRACE("control " + std::to_string(id));
        if (control.visible) {
            EXPECT_EQ(dlg.IsWindowVisible(id), *control.visible);
        }
        // The DAB service list follows the signal, not the layout.
        if (control.items && !(id == IDC_MODULATION_OPTION && store.GetDabMode())) {
            // Equal counts keep the index below in range for both lists; a mismatch ends the whole
            // check, so later controls go uncompared.
            ASSERT_EQ(dlg.ComboGetCount(id), int(control.items->size()));
            for (size_t i = 0; i < control.items->size(); ++i)
                EXPECT_EQ(dlg.ComboGetLBText(id, int(i)).toStdString(), (*control.items)[i]);
        }
        // The rate and frequency fields are rewritten by the set-up and the status.
        if (control.text && id != IDC_FREQUENCY && id != IDC_BIT_RATE && id != IDC_IP_ADDRESS) {
            EXPECT_EQ(dlg.GetDlgItemText(id).toStdString(), *control.text);
        }
    }
}

} // namespace testsupport
