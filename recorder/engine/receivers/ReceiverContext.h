#pragma once
// What a receiver needs of its surroundings: the attached device and the
// selected port (the adapter manager), the debug switches (the application
// object), a few settings, and the message report. The adapter manager hands
// a context to each receiver it creates; tests hand in their own. A context
// outlives its receivers (a receiver's destructor still reports).

#include "engine/threads/ReportMessage.h"

#include <string>

class VzDevice;

class ReceiverContext {
public:
    virtual ~ReceiverContext() = default;

    virtual VzDevice& Device() = 0;
    virtual int PortNumber() = 0; // port of the selected input, from 1
    virtual int DeviceType() = 0; // type number of the attached device

    virtual bool Debug1() = 0;
    virtual bool Debug2() = 0;

    virtual int IoStandard() = 0;
    virtual int IoSubStandard() = 0;
    virtual bool RawMode() = 0;
    virtual int SdiScaling() = 0;       // 0 full frames, 1 and 2 scaled capture
    virtual int ModulationOption() = 0; // DAB: 0 is the ETI ensemble

    virtual void Report(LogLevel level, const std::string& text, bool toStatusBar, bool toLog) = 0;
};
