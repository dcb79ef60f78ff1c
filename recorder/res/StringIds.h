#pragma once
// Named ids of the string-table texts that the window, the dialogs and the
// SNMP link ask for. KELVRA_STRING_IDS is the one list: the constants below
// and kProgramStringIds are both made from it, so a test can check that the
// table holds every id the code uses.

// Value names of the settings in the profile.
#define KELVRA_SETTINGS_STRING_IDS(X)                                                                                  \
    X(IDS_ERASE_AGE_HOURS, 47)                                                                                         \
    X(IDS_FILE_DELETION_METHOD, 48)                                                                                    \
    X(IDS_LOOP_FILE, 49)                                                                                               \
    X(IDS_MAX_FILES, 50)                                                                                               \
    X(IDS_DEVICE_INDEX, 51)                                                                                            \
    X(IDS_RECORD_FILE, 52)                                                                                             \
    X(IDS_MAX_SIZE, 53)                                                                                                \
    X(IDS_MAX_TIME, 54)                                                                                                \
    X(IDS_RECORD_MODE, 55)                                                                                             \
    X(IDS_RECORD_OPTION, 56)                                                                                           \
    X(IDS_SCHEDULE_STATUS, 57)                                                                                         \
    X(IDS_TUNE_BY_CHANNEL, 78)                                                                                         \
    X(IDS_BAND, 79)                                                                                                    \
    X(IDS_FREQUENCY, 80)                                                                                               \
    X(IDS_CHANNEL, 81)                                                                                                 \
    X(IDS_MODULATION, 82)                                                                                              \
    X(IDS_SDI_MODE, 83)                                                                                                \
    X(IDS_IP_ADDRESS_BYTE0, 84)                                                                                        \
    X(IDS_IP_ADDRESS_BYTE1, 85)                                                                                        \
    X(IDS_IP_ADDRESS_BYTE2, 86)                                                                                        \
    X(IDS_IP_ADDRESS_BYTE3, 87)                                                                                        \
    X(IDS_IP_PORT, 88)                                                                                                 \
    X(IDS_IP_FEC_MODE, 90)                                                                                             \
    X(IDS_IP_SOURCE_PORT, 91)                                                                                          \
    X(IDS_IP_SOURCE_BYTE0, 92)                                                                                         \
    X(IDS_IP_SOURCE_BYTE1, 93)                                                                                         \
    X(IDS_IP_SOURCE_BYTE2, 94)                                                                                         \
    X(IDS_IP_SOURCE_BYTE3, 95)                                                                                         \
    X(IDS_PID_FILTER_STRING, 96)                                                                                       \
    X(IDS_PID_FILTER_ACTIVE, 97)                                                                                       \
    X(IDS_PID_FILTER_POSITIVE, 98)                                                                                     \
    X(IDS_WINDOW_X, 113)                                                                                               \
    X(IDS_WINDOW_Y, 114)                                                                                               \
    X(IDS_SDI_CAPTURE_METHOD, 142)                                                                                     \
    X(IDS_MODULATION_EX, 144)                                                                                          \
    X(IDS_RAW_MODE, 145)                                                                                               \
    X(IDS_MODULATION_OPTION, 146)                                                                                      \
    X(IDS_REMOTE_CONTROL_STATUS, 1305)                                                                                 \
    X(IDS_TRAP_SENDING, 1308)                                                                                          \
    X(IDS_ENABLE_MESSAGE_LOG, 1309)                                                                                    \
    X(IDS_LOG_DIR_IS_RECORD_DIR, 1310)                                                                                 \
    X(IDS_LOG_FILE_NAME, 1311)                                                                                         \
    X(IDS_LOG_DIRECTORY, 1312)                                                                                         \
    X(IDS_DISK_MONITORING, 1313)                                                                                       \
    X(IDS_DISK_ERROR_LEVEL, 1314)                                                                                      \
    X(IDS_DISK_INFO_LEVEL, 1315)                                                                                       \
    X(IDS_DISK_WARNING_LEVEL, 1316)                                                                                    \
    X(IDS_ERASE_ONLY_OWN_FILES, 1340)                                                                                  \
    X(IDS_PID_FILTER_DROP_NULL, 1361)                                                                                  \
    X(IDS_RESET_INDEX_AT_RESTART, 1364)                                                                                \
    X(IDS_FILE_INDEX, 1365)                                                                                            \
    X(IDS_CANCEL_START_IF_SHORT, 1371)                                                                                 \
    X(IDS_SCHEDULE_RESUME, 1389)                                                                                       \
    X(IDS_IP2_ADDRESS_BYTE0, 1415)                                                                                     \
    X(IDS_IP2_ADDRESS_BYTE1, 1416)                                                                                     \
    X(IDS_IP2_ADDRESS_BYTE2, 1417)                                                                                     \
    X(IDS_IP2_ADDRESS_BYTE3, 1418)                                                                                     \
    X(IDS_IP2_PORT, 1419)                                                                                              \
    X(IDS_IP_MODE, 1420)                                                                                               \
    X(IDS_IP2_SOURCE_PORT, 1421)                                                                                       \
    X(IDS_IP2_SOURCE_BYTE0, 1422)                                                                                      \
    X(IDS_IP2_SOURCE_BYTE1, 1423)                                                                                      \
    X(IDS_IP2_SOURCE_BYTE2, 1424)                                                                                      \
    X(IDS_IP2_SOURCE_BYTE3, 1425)

#define KELVRA_STRING_IDS(X) KELVRA_SETTINGS_STRING_IDS(X)

#define KELVRA_STRING_ID_CONSTANT(name, id) inline constexpr unsigned name = id;
KELVRA_STRING_IDS(KELVRA_STRING_ID_CONSTANT)
#undef KELVRA_STRING_ID_CONSTANT

struct ProgramStringId {
    unsigned id;
    const char* name;
};

#define KELVRA_STRING_ID_ENTRY(name, id) ProgramStringId{id, #name},
inline constexpr ProgramStringId kProgramStringIds[] = {KELVRA_STRING_IDS(KELVRA_STRING_ID_ENTRY)};
#undef KELVRA_STRING_ID_ENTRY
