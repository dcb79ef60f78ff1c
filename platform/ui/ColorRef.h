#pragma once
// Colours travel through the program as 0x00BBGGRR values (red in the low
// byte); these helpers are the only place that converts them for Qt.
#include <QColor>
#include <cstdint>

namespace ui {

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF c) { return c & 0xFFu; }
constexpr unsigned GetGValue(COLORREF c) { return (c >> 8) & 0xFFu; }
constexpr unsigned GetBValue(COLORREF c) { return (c >> 16) & 0xFFu; }

QColor FromColorRef(COLORREF c);
COLORREF ToColorRef(const QColor& c);

// System colours, taken from the application's palette.
COLORREF SysColorButtonFace();
COLORREF SysColorGrayText();
COLORREF SysColorWindowText();
COLORREF SysColorWindow();

} // namespace ui
