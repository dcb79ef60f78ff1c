/*
 * Lays out the tuner dialogs from one table of controls, whose rows and hidden flags depend on
 * hiddenChoices. The caller supplies the control ids, and entries with id 0 are dropped before the
 * widgets are created. The dialog's fixed height then follows from the button row.
 */
#include "TunerTemplate.h"

#include "controls/VzCombo.h"
#include "controls/VzEdit.h"
#include "ui/DialogTemplate.h"

#include <vector>

void CreateTunerControls(CTunerSettingsDlg& dlg, const CTunerSettingsDlg::Ids& ids, bool hiddenChoices)
{
    using ui::ControlDef;
    using ui::ControlKind;
    // The ATSC dialog shows only the modulation and the frequency; its
    // channel row appears only in channel mode, and its band and mode
    // choices never.
    const unsigned choice = hiddenChoices ? ui::CTL_HIDDEN : 0u;
    // With hiddenChoices the band, check box and channel rows all lie at 86 and overlap, which
    // works only while no more than one of them is shown. The frequency moves up to 50, directly
    // below the modulation.
    const int bandY = hiddenChoices ? 86 : 50;
    const int checkY = hiddenChoices ? 86 : 88;
    const int channelY = hiddenChoices ? 86 : 122;
    const int frequencyY = hiddenChoices ? 50 : 158;
    const int buttonY = hiddenChoices ? 128 : 204;
    const std::vector<ControlDef> controls = {
        {-1, ControlKind::Static, "Modulation:", QRect(14, 16, 110, 24)},
        {ids.modulation, ControlKind::Custom, nullptr, QRect(130, 14, 220, 28)},
        {-1, ControlKind::Static, "Band:", QRect(14, bandY + 2, 110, 24), choice},
        {ids.band, ControlKind::Custom, nullptr, QRect(130, bandY, 220, 28), choice},
        {ids.byChannel, ControlKind::CheckBox, "Tune by channel", QRect(14, checkY, 336, 24), choice},
        {-1, ControlKind::Static, "Channel:", QRect(14, channelY + 2, 110, 24), choice},
        {ids.channel, ControlKind::Custom, nullptr, QRect(130, channelY, 220, 28), choice},
        {-1, ControlKind::Static, "Frequency:", QRect(14, frequencyY + 2, 110, 24)},
        {ids.frequency, ControlKind::Custom, nullptr, QRect(130, frequencyY, 130, 28)},
        {-1, ControlKind::Static, "Khz", QRect(266, frequencyY + 2, 50, 24)},
        {ids.lock, ControlKind::Static, "Receiver Lock Status:", QRect(14, buttonY - 8, 336, 24), ui::CTL_HIDDEN},
        {ids.mer, ControlKind::Static, "Estimated MER:", QRect(14, buttonY + 18, 336, 24), ui::CTL_HIDDEN},
        {CTunerSettingsDlg::IDC_APPLY, ControlKind::DefaultButton, "Apply", QRect(144, buttonY, 100, 28)},
        {CTunerSettingsDlg::IDC_CLOSE, ControlKind::Button, "Close", QRect(250, buttonY, 100, 28)},
    };
    std::vector<ControlDef> used;
    // Only 0 marks an unused control; labels without an id carry -1 and are kept.
    for (const ControlDef& d : controls)
        if (d.id != 0) // the ATSC dialog has no MER label
            used.push_back(d);
    ui::CreateControls(dlg, used, [&ids](const ControlDef& d, QWidget* p) -> QWidget* {
        // Tested before the kind, since the frequency entry is Custom too and would otherwise
        // become a combo.
        if (d.id == ids.frequency)
            return new VzEdit(p);
        if (d.kind == ControlKind::Custom)
            return new VzCombo(p);
        return nullptr;
    });
    // The buttons are 28 high, which leaves 12 below them: the height is 168 with hiddenChoices
    // and 244 without.
    dlg.setFixedSize(364, buttonY + 40);
}
