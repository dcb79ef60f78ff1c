// The live input status: LEDs, rates, lists and the RF level.
#include "KelvraDlg.h"

void CKelvraDlg::RefreshStatusDisplay() {}

void CKelvraDlg::ShowRfLevel(int) {}
