#pragma once
// The program's start and end for the application object, run by the
// application shell: the start-up runs the main window modally and always
// answers false; the end answers the process's exit status.
#include "core/KelvraApp.h"

bool InitInstance(CKelvraApp& app);
int ExitInstance(CKelvraApp& app);
