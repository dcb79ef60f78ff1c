/*
 * Moves the recorder's settings between the profile section and their two places in memory, the
 * SettingsStore and the caller's MainSettings. Load and Save mirror each other: a value must use
 * the same name and the same switch encoding in both, or it changes its meaning on the way. Load
 * fills in defaults and corrects values that do not fit, and reads tuning values according to the
 * device type and port, whereas Save writes them whatever the device. The SNMP switches and the
 * window position have their own functions, outside Load and Save.
 */
#include "window_logic/SettingsProfile.h"

#include "window_logic/RecordFilePath.h"
#include "window_logic/SwitchCodec.h"
#include "core/DeviceTypes.h"
#include "core/UserFolder.h"
#include "engine/profile/ProfileSection.h"
#include "engine/settings/SettingsStore.h"
#include "res/StringIds.h"
#include "res/StringTable.h"

#include <algorithm>

namespace {

// The SNMP switches are read and written under this section name, apart from the settings Load and
// Save handle.
const char* const kSnmpSection = "SnmpEnable";
// Marks a missing coordinate. It is not 0, because 0 is a valid position.
constexpr int kNoPosition = -32768;

int ReadInt(unsigned name) { return ProfileSection::ReadInt(ResString(name)); }
int ReadIntDefault(unsigned name, int value) { return ProfileSection::ReadIntDefault(ResString(name), value); }
std::string ReadString(unsigned name) { return ProfileSection::ReadString(ResString(name)); }
// The result of the write is dropped here, so Save cannot report a failure. Functions that must
// report one call ProfileSection directly.
void WriteInt(unsigned name, int value) { ProfileSection::WriteInt(ResString(name), value); }
void WriteString(unsigned name, const std::string& value) { ProfileSection::WriteString(ResString(name), value); }

// 0 (absent) stands for the default.
int ReadIntOr(unsigned name, int fallback)
{
    // A setting read this way cannot keep 0: a disk warning level saved as 0 comes back as 200.
    const int v = ReadInt(name);
    return v == 0 ? fallback : v;
}

// A stored position in a list that cannot be one gives the list's first.
int ReadListPosition(unsigned name)
{
    // For example, -3 gives 0, while 5 is returned as it is.
    const int v = ReadInt(name);
    return v < 0 ? 0 : v;
}

// Address bytes and ports that do not fit their field read as 0 rather
// than wrapping to another address.
std::uint8_t ReadByte(unsigned name)
{
    const int v = ReadInt(name);
    // 300 gives 0; a bare cast would give 44, and -1 would become 255.
    return v >= 0 && v <= 255 ? static_cast<std::uint8_t>(v) : 0;
}

std::uint16_t ReadPort(unsigned name)
{
    const int v = ReadInt(name);
    // 70000 gives 0, where a bare cast would give port 4464.
    return v >= 0 && v <= 65535 ? static_cast<std::uint16_t>(v) : 0;
}

// Taking the arrays by reference fixes their length at four, so a shorter one does not compile.
void ReadAddress(const unsigned (&names)[4], std::uint8_t (&out)[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = ReadByte(names[i]);
}

void WriteAddress(const unsigned (&names)[4], const std::uint8_t (&in)[4])
{
    for (int i = 0; i < 4; ++i)
        WriteInt(names[i], in[i]);
}

// Position i in each of these arrays names byte i of the address. ReadAddress and WriteAddress
// both rely on that order.
constexpr unsigned kAddress[4] = {IDS_IP_ADDRESS_BYTE0, IDS_IP_ADDRESS_BYTE1, IDS_IP_ADDRESS_BYTE2,
                                  IDS_IP_ADDRESS_BYTE3};
constexpr unsigned kSource[4] = {IDS_IP_SOURCE_BYTE0, IDS_IP_SOURCE_BYTE1, IDS_IP_SOURCE_BYTE2, IDS_IP_SOURCE_BYTE3};
constexpr unsigned kAddress2[4] = {IDS_IP2_ADDRESS_BYTE0, IDS_IP2_ADDRESS_BYTE1, IDS_IP2_ADDRESS_BYTE2,
                                   IDS_IP2_ADDRESS_BYTE3};
constexpr unsigned kSource2[4] = {IDS_IP2_SOURCE_BYTE0, IDS_IP2_SOURCE_BYTE1, IDS_IP2_SOURCE_BYTE2,
                                  IDS_IP2_SOURCE_BYTE3};

} // namespace

// Decides which tuning values LoadTuning reads. The first test that matches wins, so the order
// counts: the group whose port four is IP is settled before the general IP test, which does not
// look at the port.
TuningValues TuningValuesFor(std::int32_t deviceType, std::int32_t portNumber)
{
    if (device_types::In(device_types::kIpOnPortFour, deviceType))
        return portNumber == 4 ? TuningValues::Ip : TuningValues::None;
    if (IsIpDeviceType(deviceType))
        return TuningValues::Ip;
    if (IsChannelPlanTuner(deviceType))
        return TuningValues::TunerFrequencyUnset;
    switch (deviceType) {
    case device_types::kAtscQamTuner:
        return TuningValues::ModulationFrequency;
    // Some types tune on part of their ports: 236 and 238 on port 1, 2127 on ports up to 4. Their
    // other ports have no tuning values.
    case 236:
        return portNumber == 1 ? TuningValues::Tuner : TuningValues::None;
    case 2136:
    case 2139:
    case 331:
    case 2132:
    case 2137:
    case 3137:
        return TuningValues::Tuner;
    case 2127:
        return portNumber <= 4 ? TuningValues::Tuner : TuningValues::None;
    case 238:
        return portNumber == 1 ? TuningValues::ModulationOptionFrequency : TuningValues::None;
    case 2131:
    case 2138:
        return TuningValues::ModulationOptionFrequency;
    default:
        return TuningValues::None;
    }
}

// Device types for which Load turns SDI mode on whatever the profile says.
bool SdiModeForced(std::int32_t deviceType)
{
    switch (deviceType) {
    case 2152:
    case 2154:
    case 2172:
    case 2174:
    case 2175:
    case 351:
        return true;
    default:
        return false;
    }
}

// Nothing is put between folder and name, so the folder must end with its separator.
std::string DefaultRecordFile(const std::string& userFolder) { return userFolder + "Kelvra"; }

SettingsProfile::SettingsProfile() = default;

SettingsProfile::SettingsProfile(Collaborators collaborators) : c(collaborators) {}

// A store given at construction comes before the shared one. Members go through this function so
// that both cases work alike.
SettingsStore& SettingsProfile::store() const { return c.store ? *c.store : GetSettingsStore(); }

void SettingsProfile::Load(MainSettings& s, const PortTraits& port) const
{
    // The defaults a load writes replace the file once.
    const ProfileBatch batch;
    SettingsStore& st = store();

    // The default path goes to the store but, unlike the log directory further down, is not
    // written to the profile here.
    std::string recordFile = ReadString(IDS_RECORD_FILE);
    if (recordFile.empty())
        recordFile = DefaultRecordFile(c.userFolder.empty() ? KelvraUserFolder() : c.userFolder);
    st.SetRecordFile(recordFile);
    // Stored without its extension: the whole name is the base name.
    const RecordFileParts parts = SplitRecordFile(recordFile);
    st.SetBaseFileName(parts.baseFileName);
    const std::string recordDirectory = parts.recordDirectory;
    st.SetRecordDirectory(recordDirectory);

    st.SetLogDirIsRecordDir(LoadSwitch(IDS_LOG_DIR_IS_RECORD_DIR, SwitchEncoding::TwoOneNoWriteBack));
    std::string logDirectory = ReadString(IDS_LOG_DIRECTORY);
    // Needs the record directory, so it must follow the split above. The default is written back,
    // which fixes it: if the record directory changes later, the log directory stays where it was.
    if (logDirectory.empty()) {
        logDirectory = recordDirectory;
        WriteString(IDS_LOG_DIRECTORY, logDirectory);
    }
    st.SetLogDirectory(logDirectory);
    std::string logFile = ReadString(IDS_LOG_FILE_NAME);
    st.SetLogFileName(logFile.empty() ? "KelvraLog.txt" : logFile);

    s.diskMonitorEnabled = LoadSwitch(IDS_DISK_MONITORING, SwitchEncoding::TwoOne);
    s.diskInfoMb = ReadIntOr(IDS_DISK_INFO_LEVEL, 2000);
    s.diskWarnMb = ReadIntOr(IDS_DISK_WARNING_LEVEL, 200);
    s.diskErrorMb = ReadIntOr(IDS_DISK_ERROR_LEVEL, 100);
    s.cancelStartIfShort = LoadSwitch(IDS_CANCEL_START_IF_SHORT, SwitchEncoding::TwoOne);

    st.SetEraseOnlyOwnFiles(LoadSwitch(IDS_ERASE_ONLY_OWN_FILES, SwitchEncoding::TwoOne));
    // With the reset on, the stored index is not read: the index becomes 1 if the store has a
    // maximum and 0 if it has none. SetMaxFiles follows much further down, and moving it above
    // this step would change which maximum decides.
    const bool resetIndex = LoadSwitch(IDS_RESET_INDEX_AT_RESTART, SwitchEncoding::TwoOneDefaultOff);
    st.SetResetIndexAtRestart(resetIndex);
    // The maximum is still the one of the section loaded before.
    if (resetIndex)
        st.SetFileIndex(st.GetMaxFiles() != 0 ? 1 : 0);
    else
        st.SetFileIndex(ReadInt(IDS_FILE_INDEX));

    s.scheduleResume = LoadSwitch(IDS_SCHEDULE_RESUME, SwitchEncoding::OneZeroOnlyOne);
    st.SetRawMode(LoadSwitch(IDS_RAW_MODE, SwitchEncoding::OneZeroOnlyOne));

    st.SetRecordMode(ReadIntOr(IDS_RECORD_MODE, RECORD_MODE_MANUAL));
    st.SetRecordOption(ReadIntOr(IDS_RECORD_OPTION, RECORD_OPTION_SINGLE_FILE));
    st.SetLoopFile(LoadSwitch(IDS_LOOP_FILE, SwitchEncoding::OneZero));
    s.scheduleMode = LoadSwitch(IDS_SCHEDULE_STATUS, SwitchEncoding::OneZero);
    s.loggingEnabled = LoadSwitch(IDS_ENABLE_MESSAGE_LOG, SwitchEncoding::TwoOne);
    st.SetDeletionMethod(ReadIntOr(IDS_FILE_DELETION_METHOD, DELETION_NONE));

    s.fileDurationSec = static_cast<std::uint32_t>(ReadIntOr(IDS_MAX_TIME, 30));
    s.maxSizeMb = ReadIntOr(IDS_MAX_SIZE, 10);
    st.SetEraseAgeHours(ReadIntOr(IDS_ERASE_AGE_HOURS, 24));
    // Read without a default, so 0 stays 0, the value for which the index reset above yields 0.
    st.SetMaxFiles(ReadInt(IDS_MAX_FILES));

    if (port.hasSdi) {
        // The stored switch counts only where the device leaves a choice; for a forced type the
        // result is on even if the profile says off.
        st.SetSdiMode(LoadSwitch(IDS_SDI_MODE, SwitchEncoding::OneZero) || SdiModeForced(port.deviceType));
        st.SetSdiCaptureMethod(ReadListPosition(IDS_SDI_CAPTURE_METHOD));
    } else {
        // Clears what an earlier load may have left in the store. The capture method is not
        // touched.
        st.SetSdiMode(false);
    }

    s.modulationEx = ReadListPosition(IDS_MODULATION_EX);

    LoadTuning(port);

    st.SetPidFilterString(ReadString(IDS_PID_FILTER_STRING));
    st.SetPidFilterActive(LoadSwitch(IDS_PID_FILTER_ACTIVE, SwitchEncoding::OneZero));
    st.SetPidFilterDropNull(LoadSwitch(IDS_PID_FILTER_DROP_NULL, SwitchEncoding::OneZero));
    st.SetPidFilterPositive(LoadSwitch(IDS_PID_FILTER_POSITIVE, SwitchEncoding::OneZero));
}

// Reads just the values the device can use. The others keep what the store already held, and Save
// writes them back from there.
void SettingsProfile::LoadTuning(const PortTraits& port) const
{
    SettingsStore& st = store();
    switch (TuningValuesFor(port.deviceType, port.portNumber)) {
    case TuningValues::None:
        return;
    case TuningValues::Ip:
        LoadIpValues();
        return;
    case TuningValues::ModulationFrequency:
        st.SetModulation(ReadListPosition(IDS_MODULATION));
        st.SetFrequencyKHz(ReadInt(IDS_FREQUENCY));
        return;
    case TuningValues::ModulationOptionFrequency:
        st.SetModulation(ReadListPosition(IDS_MODULATION));
        st.SetModulationOption(ReadListPosition(IDS_MODULATION_OPTION));
        st.SetFrequencyKHz(ReadInt(IDS_FREQUENCY));
        return;
    case TuningValues::Tuner:
    case TuningValues::TunerFrequencyUnset: {
        st.SetTuneByChannel(LoadSwitch(IDS_TUNE_BY_CHANNEL, SwitchEncoding::OneZero));
        // The profile keeps the band minus one; a band past the channel
        // plans would index beyond them.
        const long band = static_cast<long>(ReadInt(IDS_BAND)) + 1;
        // A stored 0, also what a missing value reads as, gives band 1, and -1 gives band 0. A
        // stored -5 would be band -4 and falls back to 1, as does anything above
        // kChannelPlanBands.
        st.SetBand(band >= 0 && band <= kChannelPlanBands ? static_cast<std::int32_t>(band) : 1);
        st.SetModulation(ReadListPosition(IDS_MODULATION));
        // Two kinds share this case and differ in one point, the frequency used when the profile
        // has none: -1 for TunerFrequencyUnset, 0 for Tuner. A stored 0 is kept for both.
        const bool unset = TuningValuesFor(port.deviceType, port.portNumber) == TuningValues::TunerFrequencyUnset;
        st.SetFrequencyKHz(ReadIntDefault(IDS_FREQUENCY, unset ? -1 : 0));
        st.SetChannel(ReadListPosition(IDS_CHANNEL));
        return;
    }
    }
}

void SettingsProfile::LoadIpValues() const
{
    // A reference into the store, so each assignment takes effect there at once and no setter call
    // follows.
    VzTsIpPars& ip = *store().GetIpParameters();
    ReadAddress(kAddress, ip.ip);
    ip.port = ReadPort(IDS_IP_PORT);
    // The protocol is not kept in the profile; each load of IP values sets it back to automatic.
    ip.protocol = VZ_IP_PROTO_AUTO;
    ReadAddress(kSource, ip.srcIp);
    ip.srcPort = ReadPort(IDS_IP_SOURCE_PORT);
    // Any number but 0 switches FEC on. Save writes the field as it is, so the round trip depends
    // on VZ_IP_FEC_OFF being 0.
    ip.fecMode = ReadInt(IDS_IP_FEC_MODE) != 0 ? VZ_IP_FEC_ON : VZ_IP_FEC_OFF;
    ip.mode = ReadInt(IDS_IP_MODE);
    ReadAddress(kAddress2, ip.ip2);
    ip.port2 = ReadPort(IDS_IP2_PORT);
    ReadAddress(kSource2, ip.srcIp2);
    ip.srcPort2 = ReadPort(IDS_IP2_SOURCE_PORT);
}

// Writes the counterpart of what Load reads, from the store and from s. The batch lives to the end
// of the function and so spans all the writes.
void SettingsProfile::Save(const MainSettings& s) const
{
    const ProfileBatch batch;
    SettingsStore& st = store();

    const std::string recordFile = st.GetRecordFile();
    // An empty name is not written, so the path already in the profile survives.
    if (!recordFile.empty())
        WriteString(IDS_RECORD_FILE, recordFile);
    // The encoding named in each SaveSwitch must equal the one Load uses for the same id.
    SaveSwitch(IDS_LOG_DIR_IS_RECORD_DIR, SwitchEncoding::TwoOneNoWriteBack, st.GetLogDirIsRecordDir());
    WriteString(IDS_LOG_DIRECTORY, st.GetLogDirectory());
    WriteString(IDS_LOG_FILE_NAME, st.GetLogFileName());
    SaveSwitch(IDS_DISK_MONITORING, SwitchEncoding::TwoOne, s.diskMonitorEnabled);
    WriteInt(IDS_DISK_INFO_LEVEL, s.diskInfoMb);
    WriteInt(IDS_DISK_WARNING_LEVEL, s.diskWarnMb);
    WriteInt(IDS_DISK_ERROR_LEVEL, s.diskErrorMb);
    SaveSwitch(IDS_CANCEL_START_IF_SHORT, SwitchEncoding::TwoOne, s.cancelStartIfShort);
    SaveSwitch(IDS_ERASE_ONLY_OWN_FILES, SwitchEncoding::TwoOne, st.GetEraseOnlyOwnFiles());
    SaveSwitch(IDS_RESET_INDEX_AT_RESTART, SwitchEncoding::TwoOneDefaultOff, st.GetResetIndexAtRestart());
    WriteInt(IDS_RECORD_MODE, st.GetRecordMode());
    WriteInt(IDS_RECORD_OPTION, st.GetRecordOption());
    SaveSwitch(IDS_LOOP_FILE, SwitchEncoding::OneZero, st.GetLoopFile());
    SaveSwitch(IDS_SCHEDULE_STATUS, SwitchEncoding::OneZero, s.scheduleMode);
    SaveSwitch(IDS_SCHEDULE_RESUME, SwitchEncoding::OneZeroOnlyOne, s.scheduleResume);
    SaveSwitch(IDS_RAW_MODE, SwitchEncoding::OneZeroOnlyOne, st.GetRawMode());
    SaveSwitch(IDS_ENABLE_MESSAGE_LOG, SwitchEncoding::TwoOne, s.loggingEnabled);
    WriteInt(IDS_FILE_DELETION_METHOD, st.GetDeletionMethod());
    WriteInt(IDS_MAX_TIME, static_cast<int>(s.fileDurationSec));
    WriteInt(IDS_ERASE_AGE_HOURS, st.GetEraseAgeHours());
    WriteInt(IDS_MAX_FILES, st.GetMaxFiles());
    // From here on, SDI and tuning values are written without asking what the port has. On a port
    // without SDI this stores the mode as off, since Load cleared it.
    SaveSwitch(IDS_SDI_MODE, SwitchEncoding::OneZero, st.GetSdiMode());
    WriteInt(IDS_SDI_CAPTURE_METHOD, st.GetSdiCaptureMethod());
    SaveSwitch(IDS_TUNE_BY_CHANNEL, SwitchEncoding::OneZero, st.GetTuneByChannel());
    // The inverse of the + 1 in LoadTuning: band 1 is stored as 0, and band 0 as -1.
    WriteInt(IDS_BAND, st.GetBand() - 1);
    WriteInt(IDS_MODULATION, st.GetModulation());
    WriteInt(IDS_MODULATION_OPTION, st.GetModulationOption());
    WriteInt(IDS_MODULATION_EX, s.modulationEx);
    WriteInt(IDS_FREQUENCY, st.GetFrequencyKHz());
    WriteInt(IDS_CHANNEL, st.GetChannel());

    // A copy, unlike the reference in LoadIpValues, because nothing is changed here.
    const VzTsIpPars ip = *st.GetIpParameters();
    WriteInt(IDS_IP_PORT, ip.port);
    WriteAddress(kAddress, ip.ip);
    WriteInt(IDS_IP_SOURCE_PORT, ip.srcPort);
    WriteAddress(kSource, ip.srcIp);
    WriteInt(IDS_IP_FEC_MODE, ip.fecMode);
    WriteInt(IDS_IP_MODE, ip.mode);
    WriteInt(IDS_IP2_PORT, ip.port2);
    WriteAddress(kAddress2, ip.ip2);
    WriteInt(IDS_IP2_SOURCE_PORT, ip.srcPort2);
    WriteAddress(kSource2, ip.srcIp2);

    WriteString(IDS_PID_FILTER_STRING, st.GetPidFilterString());
    SaveSwitch(IDS_PID_FILTER_ACTIVE, SwitchEncoding::OneZero, st.GetPidFilterActive());
    SaveSwitch(IDS_PID_FILTER_DROP_NULL, SwitchEncoding::OneZero, st.GetPidFilterDropNull());
    SaveSwitch(IDS_PID_FILTER_POSITIVE, SwitchEncoding::OneZero, st.GetPidFilterPositive());
}

// Load does not call this, so whoever needs these two switches must ask for them separately. Any
// number but 0 counts as on.
void SettingsProfile::LoadSnmpSwitches(MainSettings& s)
{
    s.remoteControl = ProfileSection::ReadIntIn(kSnmpSection, ResString(IDS_REMOTE_CONTROL_STATUS)) != 0;
    s.trapSending = ProfileSection::ReadIntIn(kSnmpSection, ResString(IDS_TRAP_SENDING)) != 0;
}

// Writes its one switch at once, without waiting for Save, and passes on whether the write
// succeeded.
bool SettingsProfile::SaveRemoteControlStatus(bool on)
{
    return ProfileSection::WriteIntIn(kSnmpSection, ResString(IDS_REMOTE_CONTROL_STATUS), on ? 1 : 0);
}

bool SettingsProfile::SaveTrapSending(bool on)
{
    return ProfileSection::WriteIntIn(kSnmpSection, ResString(IDS_TRAP_SENDING), on ? 1 : 0);
}

// Gives a position only when both coordinates are stored; one alone counts as none.
std::optional<SettingsProfile::Position> SettingsProfile::LoadWindowPosition()
{
    const int x = ReadIntDefault(IDS_WINDOW_X, kNoPosition);
    const int y = ReadIntDefault(IDS_WINDOW_Y, kNoPosition);
    if (x == kNoPosition || y == kNoPosition)
        return std::nullopt;
    // Negative coordinates are raised to 0: a stored (-8, 40) gives (0, 40). Positions too far
    // right or down are returned unchanged.
    return Position{std::max(x, 0), std::max(y, 0)};
}

bool SettingsProfile::SaveWindowPosition(int x, int y)
{
    // Both writes run before the results are combined. Calling them inside the && would skip y
    // whenever x failed.
    const bool okX = ProfileSection::WriteInt(ResString(IDS_WINDOW_X), x);
    const bool okY = ProfileSection::WriteInt(ResString(IDS_WINDOW_Y), y);
    return okX && okY;
}
