#include "core/KelvraApp.h"

CKelvraApp& GetKelvraApp()
{
    // Built on first use and never destroyed, so that threads still running
    // during static destruction can read it safely.
    static CKelvraApp* app = new CKelvraApp;
    return *app;
}
