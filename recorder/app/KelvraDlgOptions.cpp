// The options property sheet, opened from the Recorder menu.
#include "KelvraDlg.h"

void CKelvraDlg::OnOptions() {}
