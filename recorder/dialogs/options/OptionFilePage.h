#pragma once
// "File": which old files may be deleted and when the file index starts
// again. It works on the SettingsStore directly, at once.
#include "dialogs/options/OptionPage.h"

#include <functional>

class SettingsStore;

class COptionFileNamePropertyPage : public OptionPage {
public:
    enum : int {
        IDC_ERASE_ONLY_OWN = 1297,
        IDC_RESET_AT_RESTART = 1298,
        IDC_RESET = 1000,
    };

    // resetFileIndex resets the recorder's file index now (Reset).
    COptionFileNamePropertyPage(SettingsStore& settingsStore, std::function<void()> resetIndex);

protected:
    void ShowValues() override;

private:
    SettingsStore& store;
    std::function<void()> resetFileIndex;
};
