#pragma once
// The three pages of one check box each: "SNMP", "Schedule" and
// "Recording".
#include "dialogs/options/OptionPage.h"

class SettingsStore;

class COptionSnmpPropertyPage : public OptionPage {
public:
    enum : int { IDC_TRAP_SENDING = 1283 };
    COptionSnmpPropertyPage();
    bool trapSending = false;

protected:
    void ShowValues() override;
};

class COptionSchedulePropertyPage : public OptionPage {
public:
    enum : int { IDC_AUTO_RESUME = 1388 };
    COptionSchedulePropertyPage();
    bool autoResume = false;

protected:
    void ShowValues() override;
};

// Works on the SettingsStore's raw mode directly, at once.
class COptionRecordingPropertyPage : public OptionPage {
public:
    enum : int { IDC_RAW_MODE = 1391 };
    explicit COptionRecordingPropertyPage(SettingsStore& settingsStore);

protected:
    void ShowValues() override;

private:
    SettingsStore& store;
};
