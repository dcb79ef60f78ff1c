#pragma once
// Static texts of the dialogs break their lines at the control's width, as
// the platform's statics do.
#include "ui/DialogTemplate.h"

// A factory for ui::CreateControls: a word-wrapping label for every static,
// nullptr (the plain control) for the other kinds.
QWidget* MakeWrappingStatic(const ui::ControlDef& def, QWidget* parent);
