/*
 * Converts packed colour values to and from QColor, and reads the system colours from the
 * application's palette at each call.
 */
#include "ui/ColorRef.h"

#include <QApplication>
#include <QPalette>

namespace ui {

// 0x000080FF gives red 255, green 128, blue 0; the top byte is ignored, and alpha is lost on the
// way back.
QColor FromColorRef(COLORREF c) { return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))); }

COLORREF ToColorRef(const QColor& c) { return RGB(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue())); }

COLORREF SysColorButtonFace() { return ToColorRef(QApplication::palette().color(QPalette::Active, QPalette::Button)); }

COLORREF SysColorGrayText() { return ToColorRef(QApplication::palette().color(QPalette::Disabled, QPalette::Text)); }

COLORREF SysColorWindowText()
{
    return ToColorRef(QApplication::palette().color(QPalette::Active, QPalette::WindowText));
}

COLORREF SysColorWindow() { return ToColorRef(QApplication::palette().color(QPalette::Active, QPalette::Window)); }

} // namespace ui
