#pragma once
// Builds a dialog's controls from a table, as a dialog template would: id,
// kind, text, pixel geometry and style flags. A factory may supply the
// program's own control classes; it returns nullptr for the plain kinds.
#include <QRect>
#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace ui {

class Dialog;

enum class ControlKind {
    Static, // text label
    GroupBox,
    Edit,
    Button,
    DefaultButton, // pressed by Enter
    CheckBox,
    Radio,
    DropList,  // combo box without free text
    ComboEdit, // combo box with free text
    ListBox,
    Custom, // made by the factory only
};

enum : unsigned {
    CTL_HIDDEN = 0x1,
    CTL_DISABLED = 0x2,
    CTL_READONLY = 0x4,   // edit fields
    CTL_NUMBER = 0x8,     // edit fields: digits only
    CTL_MULTILINE = 0x10, // edit fields: several lines
};

struct ControlDef {
    int id;
    ControlKind kind;
    const char* text; // UTF-8, may be nullptr
    QRect rect;       // pixels in the dialog's client area
    unsigned flags = 0;
};

using ControlFactory = std::function<QWidget*(const ControlDef& def, QWidget* parent)>;

// Creates, places and registers every control of the table on the dialog.
// A control whose id is 0 or -1 (a plain label) is created but not registered.
void CreateControls(Dialog& dialog, std::span<const ControlDef> controls, const ControlFactory& factory = {});

} // namespace ui
