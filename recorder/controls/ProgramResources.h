#pragma once
// Hooks the program's string table, its icons and its bitmaps into the
// window layer.
// Call once after the QApplication is built.
void InstallProgramResources();

// Icon ids of the program.
enum : int {
    IDI_MAINFRAME = 128,
    IDI_ADAPTER_INFO = 129,
    IDI_SET_FILE = 130,
    IDI_RECORD = 131,
    IDI_STOP = 132,
    IDI_SAVE_LIST = 139,
    IDI_SCHEDULE_ON = 141,
    IDI_SNMP_OFF = 1268,
    IDI_SNMP_CONNECTED = 1273,
    IDI_SCHEDULE_OFF = 1282,
    IDI_SNMP_WAITING = 1293,
    IDI_PID_ON = 1369,
    IDI_PID_ON_DIM = 1370,
    IDI_PID_OFF = 1372,
};

// Bitmap ids of the program (the LED images have theirs in LedBitmaps.h).
enum : int {
    IDB_PRODUCT_LOGO = 150,
    IDB_ADAPTER_INFO = 151,
};
