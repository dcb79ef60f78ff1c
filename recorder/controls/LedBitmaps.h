#pragma once
// The LED images, drawn by the program itself: each 30 x 15 pixels with 8
// bits per pixel, two round LEDs side by side (left: state 0, right: state 1)
// on magenta corners.
#include <QImage>

enum : int {
    IDB_LED_GREY_GREEN = 4,
    IDB_LED_GREEN_RED = 7,
    IDB_LED_GREY_RED = 8,
    IDB_LED_GREEN_ORANGE = 134,
};

inline constexpr int kLedImageSize = 15;

// A null image for an id that is not one of the four.
QImage MakeLedBitmap(int resourceId);
