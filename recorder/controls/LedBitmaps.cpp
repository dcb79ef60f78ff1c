/*
 * Draws pairs of round LEDs pixel by pixel and packs them into one indexed image. MakeLedBitmap
 * picks two colours by id, asks LedPixel for the colour of each pixel and builds the palette as
 * new colours turn up. Pixels outside the circles keep magenta, which is palette entry 0.
 */
#include "controls/LedBitmaps.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

enum class Led { Grey, Green, Red, Orange };

QRgb Base(Led led)
{
    switch (led) {
    case Led::Grey:
        return qRgb(150, 150, 150);
    case Led::Green:
        return qRgb(0, 210, 0);
    case Led::Red:
        return qRgb(235, 0, 0);
    case Led::Orange:
        return qRgb(255, 150, 0);
    }
    return qRgb(150, 150, 150);
}

// The greys that loading maps to the 3D colours are kept out of the drawing.
QRgb AvoidMappedGreys(QRgb c)
{
    for (int g : {128, 192, 223})
        if (qRed(c) == g && qGreen(c) == g && qBlue(c) == g)
            return qRgb(g + 1, g + 1, g + 1);
    return c;
}

// Moves each channel from a towards b by the fraction t, rounded to the nearest integer: t = 0
// gives a, t = 1 gives b.
QRgb Mix(QRgb a, QRgb b, double t)
{
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

// Colour of the LED at pixel (x, y) of its 15 x 15 cell, or none outside it.
bool LedPixel(Led led, int x, int y, QRgb& out)
{
    // The cell runs from 0 to 14, so its middle is 7 and a radius of 7 just touches the borders.
    const double cx = 7.0, cy = 7.0;
    const double d = std::hypot(x - cx, y - cy);
    if (d > 7.0)
        return false;
    const QRgb base = Base(led);
    if (d > 6.0) {
        out = qRgb(64, 64, 64); // rim
        return true;
    }
    // Quantised shading: a lit spot up and left, darker towards the rim.
    const double spot = std::hypot(x - 5.0, y - 5.0);
    const double light = std::clamp(1.0 - spot / 6.0, 0.0, 1.0);
    const int level = int(light * 4.0 + 0.5);                  // 0..4
    const int edge = int(std::clamp(d / 6.0, 0.0, 1.0) * 3.0); // 0..3
    // Darkening comes before lightening, and the order affects the result. For red at (5, 5), edge
    // is 1 and level is 4: 235 drops to 207, then 60% towards white gives (236, 153, 153). Five
    // levels and four edges also keep the palette far below 256 entries.
    QRgb c = Mix(base, qRgb(0, 0, 0), edge * 0.12);
    c = Mix(c, qRgb(255, 255, 255), level * 0.15);
    out = AvoidMappedGreys(c);
    return true;
}

} // namespace

QImage MakeLedBitmap(int resourceId)
{
    Led left, right;
    switch (resourceId) {
    case IDB_LED_GREY_GREEN:
        left = Led::Grey;
        right = Led::Green;
        break;
    case IDB_LED_GREEN_RED:
        left = Led::Green;
        right = Led::Red;
        break;
    case IDB_LED_GREY_RED:
        left = Led::Grey;
        right = Led::Red;
        break;
    case IDB_LED_GREEN_ORANGE:
        left = Led::Green;
        right = Led::Orange;
        break;
    default:
        return QImage();
    }
    const QRgb magenta = qRgb(255, 0, 255);
    QList<QRgb> table{magenta};
    std::map<QRgb, int> index{{magenta, 0}};
    int pixels[kLedImageSize][2 * kLedImageSize];
    for (int y = 0; y < kLedImageSize; ++y) {
        for (int x = 0; x < 2 * kLedImageSize; ++x) {
            QRgb c = magenta;
            // LedPixel leaves c alone outside the circle, so the corners stay magenta. The modulo
            // maps columns 15 to 29 onto the right LED's own 0 to 14.
            LedPixel(x < kLedImageSize ? left : right, x % kLedImageSize, y, c);
            auto it = index.find(c);
            if (it == index.end()) {
                // The index is taken before the colour is appended, so it equals the colour's
                // position in the table.
                it = index.emplace(c, int(table.size())).first;
                table.push_back(c);
            }
            pixels[y][x] = it->second;
        }
    }
    QImage image(2 * kLedImageSize, kLedImageSize, QImage::Format_Indexed8);
    // In an indexed image setPixel takes a palette index, so the table must be in place before the
    // pixels are written.
    image.setColorTable(table);
    for (int y = 0; y < kLedImageSize; ++y)
        for (int x = 0; x < 2 * kLedImageSize; ++x)
            image.setPixel(x, y, uint(pixels[y][x]));
    return image;
}
