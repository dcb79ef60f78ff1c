#pragma once
// The "Edit Schedule" dialog: adds and deletes the stored schedules, lists
// them, and saves or loads the whole set as a schedule list file. It keeps
// no schedule of its own; every change goes to the profile at once.
//
// The main window runs it modally from Tools > Schedule and then rebuilds
// its schedule table from the profile:
//
//     CEditScheduleDlg dlg(this, GetDlgItemText(IDC_RECORD_FILE), {});
//     dlg.DoModal(); // IDOK after Close, IDCANCEL after Escape or the close box
//     ReloadScheduleTable();
//
// The record-file text is trimmed and offered as the target path. Message
// boxes and file dialogs go through ui::GetServices().
#include "ui/Dialog.h"

#include "window_logic/ScheduleDateTime.h"

class CMyListCtrl;

namespace os {
class Clock;
}

// Control ids of the dialog.
enum : int {
    IDC_SCHED_ONCE = 1148,
    IDC_SCHED_WEEKLY = 1149,
    IDC_SCHED_PERIODIC = 1150,
    IDC_SCHED_DATE = 1376,
    IDC_SCHED_MON = 1009,
    IDC_SCHED_TUE = 1162,
    IDC_SCHED_WED = 1251,
    IDC_SCHED_THU = 1252,
    IDC_SCHED_FRI = 1253,
    IDC_SCHED_SAT = 1254,
    IDC_SCHED_SUN = 1255,
    IDC_SCHED_EVERY_DAYS = 1380,
    IDC_SCHED_EVERY_SPIN = 1385,
    IDC_SCHED_DAYS_FROM = 1382,
    IDC_SCHED_FIRST_DATE = 1377,
    IDC_SCHED_START_TIME = 1295,
    IDC_SCHED_STOP_TIME = 1375,
    IDC_SCHED_PLUS_ONE_DAY = 1381,
    IDC_SCHED_MULTIPLE_FILES = 1247,
    IDC_SCHED_SECONDS = 1378,
    IDC_SCHED_SECONDS_SPIN = 1387,
    IDC_SCHED_SEC_PER_FILE = 1384,
    IDC_SCHED_PATH = 1379,
    IDC_SCHED_BROWSE = 1303,
    IDC_SCHED_ADD = 1154,
    IDC_SCHED_DELETE = 1164,
    IDC_SCHED_DELETE_ALL = 1165,
    IDC_SCHED_SAVE_LIST = 1256,
    IDC_SCHED_LOAD_LIST = 1257,
    IDC_SCHED_LIST = 1266,
    IDC_SCHED_CLOSE = 1106,
};

// The day boxes MON to SUN; box i stands for mask bit 1 << i.
inline constexpr int kScheduleDayBoxes[7] = {IDC_SCHED_MON, IDC_SCHED_TUE, IDC_SCHED_WED, IDC_SCHED_THU,
                                             IDC_SCHED_FRI, IDC_SCHED_SAT, IDC_SCHED_SUN};

class CEditScheduleDlg : public ui::Dialog {
public:
    struct Collaborators {
        const os::Clock* clock = nullptr; // the system clock when empty
    };

    CEditScheduleDlg(QWidget* parent, const QString& recordFilePath, Collaborators collaborators);
    ~CEditScheduleDlg() override;

    int ScheduleCount() const { return scheduleCount; }

protected:
    void OnInitDialog() override;

private:
    void CreateDialogControls();
    void OnModeChange();
    void UpdatePlusOneDay();
    void ClampToSpin(int spinId);
    void OnMultipleFiles();
    void OnBrowsePath();
    void OnAddSchedule();
    void OnDeleteSchedule();
    void OnDeleteAllSchedules();
    void OnSaveScheduleList();
    void OnLoadScheduleList();
    void OnCloseButton();
    void FillScheduleList();
    void PurgePastOneShots();
    // Adds the entry of the controls to the profile; false after a refusal.
    bool StoreEntryFromControls();
    std::optional<LocalDateTime> Now() const;
    CMyListCtrl* List() const;

    const os::Clock& clock;
    QString recordFilePath;
    int scheduleCount = 0;
    bool added = false;
    bool deleted = false;
    bool loaded = false;
};
