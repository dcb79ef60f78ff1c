#pragma once
// The main window's own settings: the values it loads from and saves to the
// profile beside those the SettingsStore keeps, with their start values.
#include <cstdint>
#include <string>

struct MainSettings {
    // directory of the program's executable, without a trailing '/'
    std::string moduleDirectory;
    // "Max Time": duration of one file in seconds
    std::uint32_t fileDurationSec = 30;
    // "Max Size": size of one file in MB
    std::int32_t maxSizeMb = 10;
    // "Shedule Status": schedule control on
    bool scheduleMode = false;
    // "Enable Schedule Resume"
    bool scheduleResume = false;
    // "Remote Control Status" of the SnmpEnable section
    bool remoteControl = false;
    // "Enable of Trap Sending" of the SnmpEnable section
    bool trapSending = false;
    // "Enable Message Log"
    bool loggingEnabled = true;
    // "Enable Disk Monitoring" and "Cancel start of recording if not enough
    // overall disk space"
    bool diskMonitorEnabled = true;
    bool cancelStartIfShort = true;
    // disk monitor levels in MB
    std::int32_t diskInfoMb = 2000;
    std::int32_t diskWarnMb = 200;
    std::int32_t diskErrorMb = 100;
    // "MODULATION EX": option chosen for the satellite and bandwidth paths
    std::int32_t modulationEx = 0;
};
