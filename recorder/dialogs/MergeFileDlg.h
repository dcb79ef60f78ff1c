#pragma once
// "Merge Files": joins two to five recorded files, in the alphabetical order
// of their paths, into "mergedFile_<time><ext>" in the folder of the first.
// The copy runs on a thread of its own while the dialog stays modal, so the
// main window's timers keep running during a long merge.
//
// The main window runs it on the stack:
//     CMergeFileDlg dlg(this);
//     dlg.DoModal();
#include "MergeCopy.h"
#include "ui/Dialog.h"

#include <ctime>
#include <functional>
#include <string>

class CProgressCtrlX;
class SortedListBox;

class CMergeFileDlg : public ui::Dialog {
public:
    enum : int {
        IDC_SELECT = 1004,
        IDC_MERGE = 1005,
        IDC_CLOSE = 1006,
        IDC_FILE_LIST = 1029,
        IDC_PROGRESS = 1030,
        IDC_PROGRESS_TEXT = 1031,
        IDC_RESET = 1069,
    };
    static constexpr int kMaxFiles = 5;

    struct Collaborators {
        std::function<std::time_t()> now; // empty: the system clock
        MergeOptions copy;                // piece size and write; progress is the dialog's own
    };

    explicit CMergeFileDlg(QWidget* parent = nullptr);
    CMergeFileDlg(QWidget* parent, Collaborators collaborators);
    ~CMergeFileDlg() override;

    void OnSelectFiles();
    void OnMerge();
    void OnReset();
    // 0, or the string-table id of the failure text; a target the merge may
    // not write through a link also leaves why in refusal.
    int MergeFiles();
    void ShowProgress(int fileNumber, int files, double percent);
    static QString ProgressText(int fileNumber, int files, double percent);

    const std::string& RememberedExtension() const { return extension; }
    // The file the last successful merge wrote.
    const std::string& LastMergedFile() const { return lastMerged; }
    bool IsMerging() const { return merging; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void SetBusy(bool busy);

    Collaborators collaborators;
    SortedListBox* list = nullptr;
    CProgressCtrlX* progress = nullptr;
    std::string extension;
    std::string lastMerged;
    std::string refusal;
    bool merging = false;
};
