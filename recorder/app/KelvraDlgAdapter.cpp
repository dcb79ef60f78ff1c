// Adapter selection, channel lists and the size displays.
#include "KelvraDlg.h"

void CKelvraDlg::OnSelchangeAdapter() {}

bool CKelvraDlg::ChangeAdapter(int) { return false; }

void CKelvraDlg::FillChannelCombo(int) {}

void CKelvraDlg::FillAtscChannelCombo(int) {}

void CKelvraDlg::UpdateSizeDisplays() {}
