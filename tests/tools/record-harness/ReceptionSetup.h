#pragma once
// The reception set-up that the main window does when an input is chosen:
// the receiver of the port's kind, configured with the usual defaults of
// the kind (a demodulator tuned into the middle of its band, SDI in full
// frames, the IP source of the options).
#include <string>

#include <vorez/VzHwFuncDesc.h>

#include "HarnessOptions.h"

class AdapterManager;

// What the input delivers, for the run's notices.
struct ReceptionKind {
    std::string name; // "ASI", "SDI", "DVB-T", "IQ", "DAB", "IP", ...
    bool sdi = false;
};

// False (with the reason in error) when the receiver could not be set up.
bool SetUpReception(AdapterManager& manager, const VzHwFuncDesc& port, const HarnessOptions& options,
                    ReceptionKind& kind, std::string& error);

// SDI: waits until the polling thread has detected the video standard and
// tells the writer about it, as the main window's status refresh does.
bool TellWriterTheVideoStandard(std::string& error);
