#include "dialogs/options/OptionsSheet.h"

#include "app/logic/SettingsProfile.h"
#include "app/logic/SwitchCodec.h"
#include "dialogs/options/OptionDiskMonPage.h"
#include "dialogs/options/OptionFilePage.h"
#include "dialogs/options/OptionLogPage.h"
#include "dialogs/options/OptionSwitchPages.h"
#include "engine/settings/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

namespace {

void WriteInt(unsigned name, int value) { ProfileSection::WriteInt(ResString(name), value); }
void WriteString(unsigned name, const std::string& value) { ProfileSection::WriteString(ResString(name), value); }

} // namespace

COptionsSheet::COptionsSheet(MainSettings& settings, Collaborators collaborators, QWidget* parent)
    : settings_(settings),
      c(std::move(collaborators)),
      sheet_(QStringLiteral("Kelvra Options"), parent)
{
    SettingsStore& st = store();
    resetAtRestartAtOpen_ = st.GetResetIndexAtRestart();

    log_ = new COptionLogPropertyPage();
    log_->enabled = settings_.loggingEnabled;
    log_->useRecordDirectory = st.GetLogDirIsRecordDir();
    log_->directory = st.GetLogDirectory();
    log_->fileName = st.GetLogFileName();

    disk_ = new COptionDiskMonPropertyPage();
    disk_->enabled = settings_.diskMonitorEnabled;
    disk_->cancelStart = settings_.cancelStartIfShort;
    disk_->levels = {settings_.diskInfoMb, settings_.diskWarnMb, settings_.diskErrorMb};

    file_ = new COptionFileNamePropertyPage(st, c.resetFileIndex);

    snmp_ = new COptionSnmpPropertyPage();
    snmp_->trapSending = settings_.trapSending;

    schedule_ = new COptionSchedulePropertyPage();
    schedule_->autoResume = settings_.scheduleResume;

    recording_ = new COptionRecordingPropertyPage(st);

    for (ui::PropertyPage* page :
         std::initializer_list<ui::PropertyPage*>{log_, disk_, file_, snmp_, schedule_, recording_})
        sheet_.AddPage(page);
}

COptionsSheet::~COptionsSheet() = default;

SettingsStore& COptionsSheet::store() const { return c.store ? *c.store : GetSettingsStore(); }

OptionsChanges COptionsSheet::DoModal()
{
    if (sheet_.DoModal() != ui::IDOK)
        return {};
    return Apply();
}

OptionsChanges COptionsSheet::Apply()
{
    SettingsStore& st = store();
    OptionsChanges changes;
    changes.accepted = true;

    if (log_->enabled != settings_.loggingEnabled) {
        settings_.loggingEnabled = log_->enabled;
        changes.loggingChanged = true;
        SaveSwitch(IDS_ENABLE_MESSAGE_LOG, SwitchEncoding::TwoOne, log_->enabled);
    }
    if (log_->useRecordDirectory != st.GetLogDirIsRecordDir()) {
        st.SetLogDirIsRecordDir(log_->useRecordDirectory);
        SaveSwitch(IDS_LOG_DIR_IS_RECORD_DIR, SwitchEncoding::TwoOneNoWriteBack, log_->useRecordDirectory);
    }
    if (log_->directory != st.GetLogDirectory()) {
        st.SetLogDirectory(log_->directory);
        WriteString(IDS_LOG_DIRECTORY, log_->directory);
    }
    if (log_->fileName != st.GetLogFileName()) {
        st.SetLogFileName(log_->fileName);
        WriteString(IDS_LOG_FILE_NAME, log_->fileName);
    }

    settings_.diskMonitorEnabled = disk_->enabled;
    SaveSwitch(IDS_DISK_MONITORING, SwitchEncoding::TwoOne, disk_->enabled);
    settings_.cancelStartIfShort = disk_->cancelStart;
    SaveSwitch(IDS_CANCEL_START_IF_SHORT, SwitchEncoding::TwoOne, disk_->cancelStart);
    settings_.diskInfoMb = disk_->levels.infoMb;
    settings_.diskWarnMb = disk_->levels.warnMb;
    settings_.diskErrorMb = disk_->levels.errorMb;
    WriteInt(IDS_DISK_INFO_LEVEL, settings_.diskInfoMb);
    WriteInt(IDS_DISK_WARNING_LEVEL, settings_.diskWarnMb);
    WriteInt(IDS_DISK_ERROR_LEVEL, settings_.diskErrorMb);

    SaveSwitch(IDS_ERASE_ONLY_OWN_FILES, SwitchEncoding::TwoOne, st.GetEraseOnlyOwnFiles());
    SaveSwitch(IDS_RESET_INDEX_AT_RESTART, SwitchEncoding::TwoOneDefaultOff, st.GetResetIndexAtRestart());
    if (st.GetResetIndexAtRestart() != resetAtRestartAtOpen_ && c.resetFileIndex) {
        c.resetFileIndex();
        changes.fileIndexReset = true;
    }

    if (snmp_->trapSending != settings_.trapSending) {
        settings_.trapSending = snmp_->trapSending;
        changes.trapSendingChanged = true;
        SettingsProfile::SaveTrapSending(snmp_->trapSending);
    }
    if (schedule_->autoResume != settings_.scheduleResume) {
        settings_.scheduleResume = schedule_->autoResume;
        SaveSwitch(IDS_SCHEDULE_RESUME, SwitchEncoding::OneZeroOnlyOne, schedule_->autoResume);
    }
    SaveSwitch(IDS_RAW_MODE, SwitchEncoding::OneZeroOnlyOne, st.GetRawMode());
    return changes;
}
