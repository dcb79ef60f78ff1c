#pragma once
// The one process-wide record of the recorder's settings and of the small
// pieces of run-time state that several threads share. No logic: every
// field has one get and one set, each taking the store's lock for that one
// access. Sequences of accesses are not atomic as a whole.
#include <cstdint>
#include <mutex>
#include <string>

#include <vorez/VzTsIpPars.h>

// Record modes, record options and deletion methods as the store keeps them.
inline constexpr std::int32_t RECORD_MODE_FILE_DURATION = 1038;
inline constexpr std::int32_t RECORD_MODE_FILE_SIZE = 1039;
inline constexpr std::int32_t RECORD_MODE_MANUAL = 1040;
inline constexpr std::int32_t RECORD_OPTION_SINGLE_FILE = 1041;
inline constexpr std::int32_t RECORD_OPTION_MULTIPLE_FILES = 1042;
inline constexpr std::int32_t DELETION_BY_AGE = 1043;
inline constexpr std::int32_t DELETION_BY_COUNT = 1044;
inline constexpr std::int32_t DELETION_NONE = 1045;

class SettingsStore {
public:
    // Every field at its default; the record file defaults to ~/Kelvra.
    SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // No SDI, IQ or DAB mode: the input delivers a transport stream.
    bool IsTsMode() const
    {
        Guard g(lock);
        return !sdiMode && !iqMode && !dabMode;
    }

    // a recording run is in progress
    bool GetRecordingActive() const
    {
        Guard g(lock);
        return recordingActive;
    }
    void SetRecordingActive(bool value)
    {
        Guard g(lock);
        recordingActive = value;
    }

    // full reset of the input when reception starts
    bool GetResetInputOnStart() const
    {
        Guard g(lock);
        return resetInputOnStart;
    }
    void SetResetInputOnStart(bool value)
    {
        Guard g(lock);
        resetInputOnStart = value;
    }

    // the SDI input is selected
    bool GetSdiMode() const
    {
        Guard g(lock);
        return sdiMode;
    }
    void SetSdiMode(bool value)
    {
        Guard g(lock);
        sdiMode = value;
    }

    // IQ sample reception is selected
    bool GetIqMode() const
    {
        Guard g(lock);
        return iqMode;
    }
    void SetIqMode(bool value)
    {
        Guard g(lock);
        iqMode = value;
    }

    // DAB reception is selected
    bool GetDabMode() const
    {
        Guard g(lock);
        return dabMode;
    }
    void SetDabMode(bool value)
    {
        Guard g(lock);
        dabMode = value;
    }

    // the demodulator delivers L.3 frames (files ".l3")
    bool GetL3Mode() const
    {
        Guard g(lock);
        return l3Mode;
    }
    void SetL3Mode(bool value)
    {
        Guard g(lock);
        l3Mode = value;
    }

    // the demodulator delivers a T2-MI stream
    bool GetT2miMode() const
    {
        Guard g(lock);
        return t2miMode;
    }
    void SetT2miMode(bool value)
    {
        Guard g(lock);
        t2miMode = value;
    }

    // 0 whole ensemble (ETI), else the service kind 1 to 4
    std::int32_t GetDabFormat() const
    {
        Guard g(lock);
        return dabFormat;
    }
    void SetDabFormat(std::int32_t value)
    {
        Guard g(lock);
        dabFormat = value;
    }

    // Reported through SNMP; nothing ever sets it, the clear takes no argument.
    bool GetSdiCompression() const
    {
        Guard g(lock);
        return sdiCompression;
    }
    void ClearSdiCompression()
    {
        Guard g(lock);
        sdiCompression = false;
    }

    // index in the SDI capture-method list
    std::int32_t GetSdiCaptureMethod() const
    {
        Guard g(lock);
        return sdiCaptureMethod;
    }
    void SetSdiCaptureMethod(std::int32_t value)
    {
        Guard g(lock);
        sdiCaptureMethod = value;
    }

    // video standard last detected; 0 = no valid signal
    std::int32_t GetSdiVideoStandard() const
    {
        Guard g(lock);
        return sdiVideoStandard;
    }
    void SetSdiVideoStandard(std::int32_t value)
    {
        Guard g(lock);
        sdiVideoStandard = value;
    }

    // IO standard last detected on the input
    std::int32_t GetIoStandard() const
    {
        Guard g(lock);
        return ioStandard;
    }
    void SetIoStandard(std::int32_t value)
    {
        Guard g(lock);
        ioStandard = value;
    }

    // sub-value of the detected IO standard
    std::int32_t GetIoSubStandard() const
    {
        Guard g(lock);
        return ioSubStandard;
    }
    void SetIoSubStandard(std::int32_t value)
    {
        Guard g(lock);
        ioSubStandard = value;
    }

    // 0 full frames, 1 a quarter, 2 a sixteenth
    std::int32_t GetSdiScaling() const
    {
        Guard g(lock);
        return sdiScaling;
    }
    void SetSdiScaling(std::int32_t value)
    {
        Guard g(lock);
        sdiScaling = value;
    }

    // the recording file path as the operator chose it
    std::string GetRecordFile() const
    {
        Guard g(lock);
        return recordFile;
    }
    void SetRecordFile(const std::string& value)
    {
        Guard g(lock);
        recordFile = value;
    }

    // The record file when the program named it itself with a time stamp (a
    // one-file schedule run): that file is made anew, never over another
    // file or through a link. Any other record file is the operator's.
    std::string GetProgramNamedRecordFile() const
    {
        Guard g(lock);
        return programNamedRecordFile;
    }
    void SetProgramNamedRecordFile(const std::string& value)
    {
        Guard g(lock);
        programNamedRecordFile = value;
    }

    // file size limit in File Size mode, else 0
    std::int64_t GetMaxFileSizeBytes() const
    {
        Guard g(lock);
        return maxFileSizeBytes;
    }
    void SetMaxFileSizeBytes(std::int64_t value)
    {
        Guard g(lock);
        maxFileSizeBytes = value;
    }

    // 1038 File Duration, 1039 File Size, 1040 Manual Recording
    std::int32_t GetRecordMode() const
    {
        Guard g(lock);
        return recordMode;
    }
    void SetRecordMode(std::int32_t value)
    {
        Guard g(lock);
        recordMode = value;
    }

    // 1041 Single File, 1042 Multiple Files
    std::int32_t GetRecordOption() const
    {
        Guard g(lock);
        return recordOption;
    }
    void SetRecordOption(std::int32_t value)
    {
        Guard g(lock);
        recordOption = value;
    }

    // a single file is written as a loop file
    bool GetLoopFile() const
    {
        Guard g(lock);
        return loopFile;
    }
    void SetLoopFile(bool value)
    {
        Guard g(lock);
        loopFile = value;
    }

    // age in hours beyond which old files are deleted
    std::int32_t GetEraseAgeHours() const
    {
        Guard g(lock);
        return eraseAgeHours;
    }
    void SetEraseAgeHours(std::int32_t value)
    {
        Guard g(lock);
        eraseAgeHours = value;
    }

    // maximum number of files kept
    std::int32_t GetMaxFiles() const
    {
        Guard g(lock);
        return maxFiles;
    }
    void SetMaxFiles(std::int32_t value)
    {
        Guard g(lock);
        maxFiles = value;
    }

    // index of the next file of a Multiple Files series
    std::int32_t GetFileIndex() const
    {
        Guard g(lock);
        return fileIndex;
    }
    void SetFileIndex(std::int32_t value)
    {
        Guard g(lock);
        fileIndex = value;
    }

    // 1043 by age, 1044 by count, 1045 no deletion
    std::int32_t GetDeletionMethod() const
    {
        Guard g(lock);
        return deletionMethod;
    }
    void SetDeletionMethod(std::int32_t value)
    {
        Guard g(lock);
        deletionMethod = value;
    }

    // deletion touches only files of the current recording
    bool GetEraseOnlyOwnFiles() const
    {
        Guard g(lock);
        return eraseOnlyOwnFiles;
    }
    void SetEraseOnlyOwnFiles(bool value)
    {
        Guard g(lock);
        eraseOnlyOwnFiles = value;
    }

    // the file index starts again at each program start
    bool GetResetIndexAtRestart() const
    {
        Guard g(lock);
        return resetIndexAtRestart;
    }
    void SetResetIndexAtRestart(bool value)
    {
        Guard g(lock);
        resetIndexAtRestart = value;
    }

    // base name of every file of a Multiple Files series
    std::string GetBaseFileName() const
    {
        Guard g(lock);
        return baseFileName;
    }
    void SetBaseFileName(const std::string& value)
    {
        Guard g(lock);
        baseFileName = value;
    }

    // directory of the recording files (ends with '/')
    std::string GetRecordDirectory() const
    {
        Guard g(lock);
        return recordDirectory;
    }
    void SetRecordDirectory(const std::string& value)
    {
        Guard g(lock);
        recordDirectory = value;
    }

    // file position where the loop area begins
    std::int64_t GetLoopStartOffset() const
    {
        Guard g(lock);
        return loopStartOffset;
    }
    void SetLoopStartOffset(std::int64_t value)
    {
        Guard g(lock);
        loopStartOffset = value;
    }

    // file position where the loop file last wrapped
    std::int64_t GetLoopWrapOffset() const
    {
        Guard g(lock);
        return loopWrapOffset;
    }
    void SetLoopWrapOffset(std::int64_t value)
    {
        Guard g(lock);
        loopWrapOffset = value;
    }

    // write position when the loop file was closed
    std::int64_t GetLoopEndOffset() const
    {
        Guard g(lock);
        return loopEndOffset;
    }
    void SetLoopEndOffset(std::int64_t value)
    {
        Guard g(lock);
        loopEndOffset = value;
    }

    // tuning by channel number instead of frequency
    bool GetTuneByChannel() const
    {
        Guard g(lock);
        return tuneByChannel;
    }
    void SetTuneByChannel(bool value)
    {
        Guard g(lock);
        tuneByChannel = value;
    }

    // channel-plan band (combo index plus 1)
    std::int32_t GetBand() const
    {
        Guard g(lock);
        return band;
    }
    void SetBand(std::int32_t value)
    {
        Guard g(lock);
        band = value;
    }

    // index in the modulation list
    std::int32_t GetModulation() const
    {
        Guard g(lock);
        return modulation;
    }
    void SetModulation(std::int32_t value)
    {
        Guard g(lock);
        modulation = value;
    }

    // index in the second modulation list; DAB: 0 = ETI
    std::int32_t GetModulationOption() const
    {
        Guard g(lock);
        return modulationOption;
    }
    void SetModulationOption(std::int32_t value)
    {
        Guard g(lock);
        modulationOption = value;
    }

    // 0 the whole ensemble, n the n-th service
    std::int32_t GetDabServiceIndex() const
    {
        Guard g(lock);
        return dabServiceIndex;
    }
    void SetDabServiceIndex(std::int32_t value)
    {
        Guard g(lock);
        dabServiceIndex = value;
    }

    // tuning frequency in kHz
    std::int32_t GetFrequencyKHz() const
    {
        Guard g(lock);
        return frequencyKHz;
    }
    void SetFrequencyKHz(std::int32_t value)
    {
        Guard g(lock);
        frequencyKHz = value;
    }

    // channel index within the band
    std::int32_t GetChannel() const
    {
        Guard g(lock);
        return channel;
    }
    void SetChannel(std::int32_t value)
    {
        Guard g(lock);
        channel = value;
    }

    // T2-MI output bit rate; -1 automatic
    std::int32_t GetT2miOutputRate() const
    {
        Guard g(lock);
        return t2miOutputRate;
    }
    void SetT2miOutputRate(std::int32_t value)
    {
        Guard g(lock);
        t2miOutputRate = value;
    }

    // PID of the T2-MI stream
    std::int32_t GetT2miPid() const
    {
        Guard g(lock);
        return t2miPid;
    }
    void SetT2miPid(std::int32_t value)
    {
        Guard g(lock);
        t2miPid = value;
    }

    // APSK constellations enabled on the VZA-2137
    bool GetApskEnabled() const
    {
        Guard g(lock);
        return apskEnabled;
    }
    void SetApskEnabled(bool value)
    {
        Guard g(lock);
        apskEnabled = value;
    }

    // detailed settings reports go to the message log
    bool GetDetailedReport() const
    {
        Guard g(lock);
        return detailedReport;
    }
    void SetDetailedReport(bool value)
    {
        Guard g(lock);
        detailedReport = value;
    }

    // message-log file name
    std::string GetLogFileName() const
    {
        Guard g(lock);
        return logFileName;
    }
    void SetLogFileName(const std::string& value)
    {
        Guard g(lock);
        logFileName = value;
    }

    // message-log directory (ends with '/')
    std::string GetLogDirectory() const
    {
        Guard g(lock);
        return logDirectory;
    }
    void SetLogDirectory(const std::string& value)
    {
        Guard g(lock);
        logDirectory = value;
    }

    // the message log lies in the recording directory
    bool GetLogDirIsRecordDir() const
    {
        Guard g(lock);
        return logDirIsRecordDir;
    }
    void SetLogDirIsRecordDir(bool value)
    {
        Guard g(lock);
        logDirIsRecordDir = value;
    }

    // The device library's IP reception record, filled and read field by
    // field through this pointer on the user-interface thread only; the lock
    // covers only the taking of the address.
    VzTsIpPars* GetIpParameters();

    // raw reception: receive mode 20 instead of 19
    bool GetRawMode() const
    {
        Guard g(lock);
        return rawMode;
    }
    void SetRawMode(bool value)
    {
        Guard g(lock);
        rawMode = value;
    }

    // PID filter expression
    std::string GetPidFilterString() const
    {
        Guard g(lock);
        return pidFilterString;
    }
    void SetPidFilterString(const std::string& value)
    {
        Guard g(lock);
        pidFilterString = value;
    }

    // PID filtering on
    bool GetPidFilterActive() const
    {
        Guard g(lock);
        return pidFilterActive;
    }
    void SetPidFilterActive(bool value)
    {
        Guard g(lock);
        pidFilterActive = value;
    }

    // true: listed PIDs become NULL packets; false: all others
    bool GetPidFilterPositive() const
    {
        Guard g(lock);
        return pidFilterPositive;
    }
    void SetPidFilterPositive(bool value)
    {
        Guard g(lock);
        pidFilterPositive = value;
    }

    // NULL packets are dropped instead of written
    bool GetPidFilterDropNull() const
    {
        Guard g(lock);
        return pidFilterDropNull;
    }
    void SetPidFilterDropNull(bool value)
    {
        Guard g(lock);
        pidFilterDropNull = value;
    }

    // 4096 = 8-bit SDI samples, any other value 10-bit. The set takes no
    // argument and stores 0x4000; nothing returns the mode to 4096.
    std::int32_t GetSdiSampleMode() const
    {
        Guard g(lock);
        return sdiSampleMode;
    }
    void SetSdiSample10Bit()
    {
        Guard g(lock);
        sdiSampleMode = 0x4000;
    }

private:
    using Guard = std::lock_guard<std::mutex>;
    mutable std::mutex lock;

    bool recordingActive = false;
    bool resetInputOnStart = true;
    bool sdiMode = false;
    bool iqMode = false;
    bool dabMode = false;
    bool l3Mode = false;
    bool t2miMode = false;
    std::int32_t dabFormat = 0;
    bool sdiCompression = false;
    std::int32_t sdiCaptureMethod = 0;
    std::int32_t sdiVideoStandard = 0;
    std::int32_t ioStandard = 47;
    std::int32_t ioSubStandard = 89;
    std::int32_t sdiScaling = 0;
    std::string recordFile;
    std::string programNamedRecordFile;
    std::int64_t maxFileSizeBytes = 0;
    std::int32_t recordMode = 1040;
    std::int32_t recordOption = 1041;
    bool loopFile = false;
    std::int32_t eraseAgeHours = 0;
    std::int32_t maxFiles = 10;
    std::int32_t fileIndex = 1;
    std::int32_t deletionMethod = 1045;
    bool eraseOnlyOwnFiles = true;
    bool resetIndexAtRestart = false;
    std::string baseFileName;
    std::string recordDirectory;
    std::int64_t loopStartOffset = 0;
    std::int64_t loopWrapOffset = 0;
    std::int64_t loopEndOffset = 0;
    bool tuneByChannel = false;
    std::int32_t band = 1;
    std::int32_t modulation = 0;
    std::int32_t modulationOption = 0;
    std::int32_t dabServiceIndex = 0;
    std::int32_t frequencyKHz = 0;
    std::int32_t channel = 0;
    std::int32_t t2miOutputRate = -1;
    std::int32_t t2miPid = 4096;
    bool apskEnabled = false;
    bool detailedReport = false;
    std::string logFileName;
    std::string logDirectory;
    bool logDirIsRecordDir = true;
    VzTsIpPars ipParameters{};
    bool rawMode = false;
    std::string pidFilterString;
    bool pidFilterActive = false;
    bool pidFilterPositive = false;
    bool pidFilterDropNull = false;
    std::int32_t sdiSampleMode = 4096;
};

// The process-wide store, built on first use and never destroyed (threads
// may read it while the program exits).
SettingsStore& GetSettingsStore();
