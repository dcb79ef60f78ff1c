#pragma once
#include "ui/Dialog.h"

#include <QString>

class CFmkStatusBar;
class CLabel;

// A label with text turned by degrees, sized so that none of it is cut off.
CLabel* RotatedLabel(const QString& text, int degrees);

// Every control of the program in its states: normal, rejected, read-only,
// disabled; LEDs off and on; a blinking label; the status bar with all panes.
class Gallery : public ui::Dialog {
public:
    Gallery();

private:
    CFmkStatusBar* statusBar = nullptr;
};
