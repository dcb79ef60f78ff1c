#pragma once
// The layout the three tuner settings dialogs share; which of its controls
// the template hides differs per dialog.
#include "TunerSettingsDlg.h"

#include <QString>

// Creates the controls; hiddenChoices hides the band, channel and
// tune-by-channel controls (and their labels) as the ATSC template does.
void CreateTunerControls(CTunerSettingsDlg& dlg, const CTunerSettingsDlg::Ids& ids, bool hiddenChoices);
