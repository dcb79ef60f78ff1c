// kelvra: the recorder program.
#include "ProgramResources.h"
#include "core/KelvraApp.h"
#include "ui/AppShell.h"

int main(int argc, char** argv)
{
    ui::AppEntry entry;
    entry.initInstance = [] {
        InstallProgramResources();
        return GetKelvraApp().InitInstance();
    };
    entry.exitInstance = [] { return GetKelvraApp().ExitInstance(); };
    return ui::RunApplication(argc, argv, entry);
}
