#pragma once
#include "ui/Dialog.h"

class CFmkStatusBar;

// Every control of the program in its states: normal, rejected, read-only,
// disabled; LEDs off and on; a blinking label; the status bar with all panes.
class Gallery : public ui::Dialog {
public:
    Gallery();

private:
    CFmkStatusBar* statusBar_ = nullptr;
};
