// kelvra: the recorder program.
#include "controls/ProgramResources.h"
#include "KelvraAppStartup.h"
#include "ui/AppShell.h"

// Under the leak checker: the system libraries that the desktop platform
// loads keep one-time allocations until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int main(int argc, char** argv)
{
    ui::AppEntry entry;
    entry.initInstance = [] {
        InstallProgramResources();
        return InitInstance(GetKelvraApp());
    };
    entry.exitInstance = [] { return ExitInstance(GetKelvraApp()); };
    return ui::RunApplication(argc, argv, entry);
}
