#include "TunerTemplate.h"

#include "VzCombo.h"
#include "VzEdit.h"
#include "ui/DialogTemplate.h"

#include <vector>

void CreateTunerControls(CTunerSettingsDlg& dlg, const CTunerSettingsDlg::Ids& ids, bool hiddenChoices)
{
    using ui::ControlDef;
    using ui::ControlKind;
    const unsigned choice = hiddenChoices ? ui::CTL_HIDDEN : 0u;
    const std::vector<ControlDef> controls = {
        {-1, ControlKind::Static, "Modulation:", QRect(14, 16, 110, 24)},
        {ids.modulation, ControlKind::Custom, nullptr, QRect(130, 14, 220, 28)},
        {-1, ControlKind::Static, "Band:", QRect(14, 52, 110, 24), choice},
        {ids.band, ControlKind::Custom, nullptr, QRect(130, 50, 220, 28), choice},
        {ids.byChannel, ControlKind::CheckBox, "Tune by channel", QRect(14, 88, 336, 24), choice},
        {-1, ControlKind::Static, "Channel:", QRect(14, 124, 110, 24), choice},
        {ids.channel, ControlKind::Custom, nullptr, QRect(130, 122, 220, 28), choice},
        {-1, ControlKind::Static, "Frequency:", QRect(14, 160, 110, 24)},
        {ids.frequency, ControlKind::Custom, nullptr, QRect(130, 158, 130, 28)},
        {-1, ControlKind::Static, "Khz", QRect(266, 160, 50, 24)},
        {ids.lock, ControlKind::Static, "Receiver Lock Status:", QRect(14, 196, 336, 24), ui::CTL_HIDDEN},
        {ids.mer, ControlKind::Static, "Estimated MER:", QRect(14, 222, 336, 24), ui::CTL_HIDDEN},
        {CTunerSettingsDlg::IDC_APPLY, ControlKind::DefaultButton, "Apply", QRect(144, 204, 100, 28)},
        {CTunerSettingsDlg::IDC_CLOSE, ControlKind::Button, "Close", QRect(250, 204, 100, 28)},
    };
    std::vector<ControlDef> used;
    for (const ControlDef& d : controls)
        if (d.id != 0) // the ATSC dialog has no MER label
            used.push_back(d);
    ui::CreateControls(dlg, used, [&ids](const ControlDef& d, QWidget* p) -> QWidget* {
        if (d.id == ids.frequency)
            return new VzEdit(p);
        if (d.kind == ControlKind::Custom)
            return new VzCombo(p);
        return nullptr;
    });
    dlg.setFixedSize(364, 244);
}
