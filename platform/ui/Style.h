#pragma once

namespace ui {

// One widget style, palette and font for every window, so that the program
// looks the same on every desktop and screenshots stay stable. Call once,
// right after the QApplication is built.
void ApplyFixedStyle();

} // namespace ui
