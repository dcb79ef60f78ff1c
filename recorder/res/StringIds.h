/*
 * Keeps the numbers of the string-table texts in macro lists and turns them into code while the
 * program is compiled. Each group macro takes the name of another macro, X, and applies it to its
 * pairs of name and number. KELVRA_STRING_IDS passes X on to the five groups, first with a helper
 * that writes one constant per pair, then with one that writes one array element per pair. Each
 * helper is removed right after its use, while the lists stay defined for including files. An id
 * added to a group needs no second edit here.
 */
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

// Status texts, formats, the title and menu items of the main window.
#define KELVRA_WINDOW_STRING_IDS(X)                                                                                    \
    X(IDS_ABOUT_MENU_ITEM, 17)                                                                                         \
    X(IDS_RATE_FORMAT, 25)                                                                                             \
    X(IDS_TITLE_FORMAT, 27)                                                                                            \
    X(IDS_FILE_SIZE_FORMAT, 28)                                                                                        \
    X(IDS_TOTAL_SIZE_FORMAT, 29)                                                                                       \
    X(IDS_FATAL_EXCEPTION, 30)                                                                                         \
    X(IDS_RUN_TIME_FORMAT, 46)                                                                                         \
    X(IDS_ALARM_CLEARED, 59)                                                                                           \
    X(IDS_ERASING_TEMP_DATA, 60)                                                                                       \
    X(IDS_REORDER_PROGRESS, 61)                                                                                        \
    X(IDS_REORDER_BEGIN, 62)                                                                                           \
    X(IDS_REORDER_DONE, 63)                                                                                            \
    X(IDS_GENERATING_RESULT, 64)                                                                                       \
    X(IDS_NEW_FILE_CREATED, 66)                                                                                        \
    X(IDS_NO_ADAPTER, 67)                                                                                              \
    X(IDS_INVALID_ADAPTER, 69)                                                                                         \
    X(IDS_NO_FILE_SELECTED, 70)                                                                                        \
    X(IDS_OVERFLOW_CORRUPTED, 71)                                                                                      \
    X(IDS_READY, 72)                                                                                                   \
    X(IDS_RECORDING, 73)                                                                                               \
    X(IDS_STOPPING_RECORDING, 76)                                                                                      \
    X(IDS_SCHEDULE_MODE_SELECTED, 1300)                                                                                \
    X(IDS_REMOTE_CONTROL_SELECTED, 1304)                                                                               \
    X(IDS_PID_FILTERING_ON, 1373)                                                                                      \
    X(IDS_PID_FILTERING_OFF, 1374)                                                                                     \
    X(IDS_PANE_DEVICE_TYPE, 32774)                                                                                     \
    X(IDS_PANE_INTERFACE_TYPE, 32775)                                                                                  \
    X(IDS_STATUS_MESSAGE, 32776)                                                                                       \
    X(IDS_PANE_TID, 32777)

// Value names of the schedules.
#define KELVRA_SCHEDULE_STRING_IDS(X)                                                                                  \
    X(IDS_SCHEDULE_COUNTER, 1219)                                                                                      \
    X(IDS_LEGACY_SCHEDULE, 11100)                                                                                      \
    X(IDS_LEGACY_SCHEDULE_PATH, 11101)                                                                                 \
    X(IDS_SCHEDULE_SUBKEY, 11102)

// Texts of the dialogs.
#define KELVRA_DIALOG_STRING_IDS(X)                                                                                    \
    X(IDS_MAKER_WEB_ADDRESS, 77)                                                                                       \
    X(IDS_MERGE_FILE_EMPTY, 100)                                                                                       \
    X(IDS_MERGE_CREATE_FAILED, 101)                                                                                    \
    X(IDS_MERGE_OPEN_FAILED, 103)

// Status texts of the SNMP link; instance n is IDS_SNMP_CONNECTED_INSTANCE_BASE + n.
#define KELVRA_SNMP_STRING_IDS(X)                                                                                      \
    X(IDS_SNMP_CONNECT_FAILED, 1302)                                                                                   \
    X(IDS_SNMP_DISCONNECTED, 1306)                                                                                     \
    X(IDS_SNMP_CONNECTING, 1307)                                                                                       \
    X(IDS_SNMP_CONNECTED_INSTANCE_1, 1318)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_2, 1319)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_3, 1320)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_4, 1321)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_5, 1322)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_6, 1323)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_7, 1324)                                                                             \
    X(IDS_SNMP_CONNECTED_INSTANCE_8, 1325)

// X arrives as a bare macro name and is expanded only where a group puts parentheses after it, so
// it can be handed through two levels. A new group has to be named here, or its ids get neither a
// constant nor an array element. The order of the groups is the order of kProgramStringIds:
// IDS_IP2_SOURCE_BYTE3 (1425) ends the settings and IDS_ABOUT_MENU_ITEM (17) comes next, so the
// result is not sorted by id. Nothing is put between the pairs, so X must bring its own separator.
#define KELVRA_STRING_IDS(X)                                                                                           \
    KELVRA_SETTINGS_STRING_IDS(X)                                                                                      \
    KELVRA_WINDOW_STRING_IDS(X) KELVRA_SCHEDULE_STRING_IDS(X) KELVRA_DIALOG_STRING_IDS(X) KELVRA_SNMP_STRING_IDS(X)

// The semicolon belongs to the helper because the lists put nothing between their pairs:
// X(IDS_READY, 72) becomes "inline constexpr unsigned IDS_READY = 72;". The type is unsigned to
// match the parameter of LoadResString and ResString, so no conversion is needed at a call. Being
// constexpr, the constants can serve as case labels, and being inline, they may be defined in a
// header that several source files include. They are real variables and not macros, so they obey
// scope and show up by name in a debugger.
#define KELVRA_STRING_ID_CONSTANT(name, id) inline constexpr unsigned name = id;
// Expands at file scope, so the constants land in the global namespace. A name that stands twice
// in the lists, even in different groups, stops the build here as a redefinition. A number used
// under two names does not: both constants are then valid and load the same text. The line has to
// follow the helper's definition and precede its #undef, because the preprocessor looks the helper
// up at the moment of expansion.
KELVRA_STRING_IDS(KELVRA_STRING_ID_CONSTANT)
#undef KELVRA_STRING_ID_CONSTANT

// The first of the eight "Connected to SNMP service instance #n" texts is this plus 1.
inline constexpr unsigned IDS_SNMP_CONNECTED_INSTANCE_BASE = 1317;

// Pairs a number with the spelling of its constant, so that a check which finds an id without a
// text can report it by name. It differs from ResStringEntry, whose second member is the text
// itself; here LoadResString(id) must be called to get that. It is a plain aggregate without
// constructors, which lets the array below be filled by brace initialisation at compile time.
// Members are set by position, so their order has to agree with KELVRA_STRING_ID_ENTRY.
struct ProgramStringId {
    // Holds the same value as the constant of that name, and can be passed to LoadResString as it
    // is. It stands first here although the lists give the name first; the helper below swaps the
    // two. The value is not a position in the array: the first element carries 47, not 0. It need
    // not be unique either, as nothing in this header refuses two names with one number.
    unsigned id;
    // Points to a string literal made from the constant's identifier, such as "IDS_READY", not to
    // the text that the user sees. The literal lives as long as the program, so the pointer may be
    // kept and must not be freed. It is not null in the elements generated below. Renaming a
    // constant in its list changes this string too, so code that compares it with a fixed spelling
    // would have to follow.
    const char* name;
};

// The # operator turns the name into a string literal exactly as the list spells it, without
// expanding it first, so X(IDS_READY, 72) becomes ProgramStringId{72, "IDS_READY"} and a comma.
// That comma separates the elements, since the lists supply none, and the one left after the last
// element is allowed in an initialiser. Number and name change places on the way from list to
// struct. A semicolon in place of the comma, as the constants' helper has, would break the
// initialiser.
#define KELVRA_STRING_ID_ENTRY(name, id) ProgramStringId{id, #name},
// The compiler counts the elements, so the length follows the lists; there is no end marker, and a
// loop should be a range-for or use std::size. Elements stand in list order, not in id order, so a
// lookup by id has to scan and cannot use a binary search. IDS_SNMP_CONNECTED_INSTANCE_BASE has no
// element, because 1317 is only the number that instances are added to: instance 3 gives 1320. A
// completeness check calls LoadResString for each element and reports the name when it gets
// nullptr.
inline constexpr ProgramStringId kProgramStringIds[] = {KELVRA_STRING_IDS(KELVRA_STRING_ID_ENTRY)};
#undef KELVRA_STRING_ID_ENTRY
