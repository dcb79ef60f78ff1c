/*
 * Answers a receiver's questions from live objects: each switch or setting is read from the
 * application object or settings store at the time of the call, so a change made by a test shows
 * at the next query. Device, application and store are held by reference and must outlive the
 * context.
 */
#include "support/AppReceiverContext.h"

#include "core/KelvraApp.h"
#include "engine/settings/SettingsStore.h"

namespace testsupport {

AppReceiverContext::AppReceiverContext(VzDevice& device, int portNumber, int deviceType)
    : AppReceiverContext(device, portNumber, deviceType, GetKelvraApp(), GetSettingsStore())
{
}

AppReceiverContext::AppReceiverContext(VzDevice& device, int portNumber, int deviceType, CKelvraApp& app,
                                       SettingsStore& settings)
    : device(device),
      port(portNumber),
      type(deviceType),
      app(app),
      settings(settings)
{
}

bool AppReceiverContext::Debug1() { return app.debug1; }
bool AppReceiverContext::Debug2() { return app.debug2; }
int AppReceiverContext::IoStandard() { return settings.GetIoStandard(); }
int AppReceiverContext::IoSubStandard() { return settings.GetIoSubStandard(); }
bool AppReceiverContext::RawMode() { return settings.GetRawMode(); }
int AppReceiverContext::SdiScaling() { return settings.GetSdiScaling(); }
int AppReceiverContext::ModulationOption() { return settings.GetModulationOption(); }

void AppReceiverContext::Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog)
{
    // Goes to the global report function, even when the context was built with an application
    // object and store of its own.
    ReportMessage(level, text, toStatusBar, toLog);
}

} // namespace testsupport
