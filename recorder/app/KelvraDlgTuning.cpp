// The tuning controls: modulation, frequency, symbol rate, PLP, T2-MI, IQ.
#include "KelvraDlg.h"

void CKelvraDlg::OnSelchangeModulation() {}
void CKelvraDlg::OnSdiCheck() {}
void CKelvraDlg::OnKillfocusFrequency() {}
void CKelvraDlg::OnSelchangeChannel() {}
void CKelvraDlg::OnSelchangeDataSlice() {}
void CKelvraDlg::OnSelchangePlp() {}
void CKelvraDlg::OnKillfocusPlp() {}
void CKelvraDlg::OnKillfocusBitRate() {}
void CKelvraDlg::OnApskCheck() {}
void CKelvraDlg::OnKillfocusSymbolRate() {}
void CKelvraDlg::OnDefaultSampleRate() {}
void CKelvraDlg::OnAutoT2miRate() {}
std::int32_t CKelvraDlg::ParseFrequency(std::int32_t minKHz, std::int32_t) { return minKHz; }
bool CKelvraDlg::ApplyTunerFrequency(std::int64_t) { return false; }
void CKelvraDlg::ApplyT2miOutput() {}
void CKelvraDlg::ApplyT2miRateText() {}
void CKelvraDlg::ShowSampleRate() {}
void CKelvraDlg::SelectChannel(int) {}
void CKelvraDlg::UpdateSdiMode() {}
void CKelvraDlg::SetTitleFromFile(QWidget*, const QString&) {}
