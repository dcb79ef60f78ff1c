#pragma once
// Whether the window's input controls show what the layout of the selected
// port says: visibility, list entries and texts.
#include "KelvraDlg.h"

namespace testsupport {

// The selected port laid out from the window's own settings, compared with
// the controls; failures are reported through GoogleTest.
void ExpectControlsFollowTheLayout(CKelvraDlg& dlg);

} // namespace testsupport
