#pragma once
// "Kelvra Options": the modal sheet of the six option pages.
//
// The main window runs it from its Options command:
//
//     COptionsSheet sheet(settings, {&GetSettingsStore(), [this] { PostResetFileIndex(); }}, this);
//     const OptionsChanges changes = sheet.DoModal();
//     if (!changes.accepted)
//         return;
//     if (changes.loggingChanged)
//         // post WM_ENABLE_LOGGING with settings.loggingEnabled to the logging thread
//     OnRecordMode(GetSettingsStore().GetRecordMode());
//     if (changes.trapSendingChanged)
//         // post WM_TRAP_SENDING with settings.trapSending to the SNMP thread
//
// After OK the sheet has already written the values into settings, the
// store and the current profile section (the trap switch into the SnmpEnable
// section), and reset the file index when the reset-at-restart switch
// changed. After Cancel, settings and the profile are as they were; what the
// File and Recording pages changed in the store stays, as does a Reset
// already done.
#include "window_logic/MainSettings.h"
#include "ui/PropertySheet.h"

#include <functional>

class SettingsStore;
class COptionLogPropertyPage;
class COptionDiskMonPropertyPage;
class COptionFileNamePropertyPage;
class COptionSnmpPropertyPage;
class COptionSchedulePropertyPage;
class COptionRecordingPropertyPage;

struct OptionsChanges {
    bool accepted = false;           // closed with OK
    bool loggingChanged = false;     // settings.loggingEnabled changed
    bool trapSendingChanged = false; // settings.trapSending changed
    bool fileIndexReset = false;     // the file index was reset on closing
};

class COptionsSheet {
public:
    struct Collaborators {
        SettingsStore* store = nullptr; // GetSettingsStore() when empty
        // Resets the recorder's file index (WM_RESET_FILE_INDEX to the
        // worker); nothing is reset when empty.
        std::function<void()> resetFileIndex;
    };

    COptionsSheet(MainSettings& mainSettings, Collaborators collaborators, QWidget* parent = nullptr);
    ~COptionsSheet();

    OptionsChanges DoModal();

    ui::PropertySheet& Sheet() { return sheet; }

private:
    OptionsChanges Apply();
    SettingsStore& store() const;

    MainSettings& settings;
    Collaborators c;
    bool resetAtRestartAtOpen = false;
    ui::PropertySheet sheet;
    COptionLogPropertyPage* logPage;
    COptionDiskMonPropertyPage* diskPage;
    COptionFileNamePropertyPage* filePage;
    COptionSnmpPropertyPage* snmpPage;
    COptionSchedulePropertyPage* schedulePage;
    COptionRecordingPropertyPage* recordingPage;
};
