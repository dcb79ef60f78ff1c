#pragma once
// "Disk Monitor": the free-space levels watched during a recording and the
// free-space check at its start.
#include "dialogs/options/DiskLevels.h"
#include "dialogs/options/OptionPage.h"

#include <map>

class COptionDiskMonPropertyPage : public OptionPage {
public:
    enum : int {
        IDC_ENABLE = 1291,
        IDC_INFO = 1299,
        IDC_WARN = 1289,
        IDC_ERROR = 1290,
        IDC_CANCEL_START = 1366,
    };

    COptionDiskMonPropertyPage();

    bool enabled = true;
    bool cancelStart = true;
    DiskLevels levels;

protected:
    void ShowValues() override;
    // A level edit that shows a refused value keeps the page (and the
    // sheet) open until it is corrected.
    bool TakeEdits() override;

private:
    void UpdateEnabling();
    // Takes the edit's text as its level; false when refused. report says
    // whether a refusal is shown in a message box.
    bool Commit(int id, bool report);

    // The refused text last reported for each edit, so that a click on OK
    // right after the edit lost the focus does not report it twice.
    std::map<int, QString> reported;
};
