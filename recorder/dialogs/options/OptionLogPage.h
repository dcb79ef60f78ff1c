#pragma once
// "Message Logging": whether the message log is written, and where.
#include "dialogs/options/OptionPage.h"

#include <string>

class COptionLogPropertyPage : public OptionPage {
public:
    enum : int {
        IDC_ENABLE = 1285,
        IDC_FILE_NAME = 1286,
        IDC_DIRECTORY = 1287,
        IDC_USE_RECORD_DIRECTORY = 1288,
        IDC_BROWSE = 1004,
    };

    COptionLogPropertyPage();

    bool enabled = true;
    bool useRecordDirectory = false;
    std::string directory;
    std::string fileName;

protected:
    void ShowValues() override;
    // Enter on the sheet keeps a name typed last.
    bool TakeEdits() override;

private:
    void UpdateEnabling();
    void Browse();
};
