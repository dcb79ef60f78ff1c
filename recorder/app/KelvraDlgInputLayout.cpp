// Which input controls a port shows, filled and labelled by its kind.
#include "KelvraDlg.h"

void CKelvraDlg::UpdateInputControls(bool) {}

void CKelvraDlg::ResetInputControls(bool) {}
