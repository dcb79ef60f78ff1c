// Schedule execution and the next-schedule display.
#include "KelvraDlg.h"

void CKelvraDlg::OnScheduleButton() {}

void CKelvraDlg::ReloadScheduleTable() {}

int CKelvraDlg::CreateResumeEntry() { return 0; }

void CKelvraDlg::MigrateLegacySchedules() {}

void CKelvraDlg::ComputeNextStartTimes() {}

int CKelvraDlg::FindClosestSchedule() { return 0; }

void CKelvraDlg::ShowNextSchedule(int) {}

void CKelvraDlg::RestartWriterForSchedule() {}
