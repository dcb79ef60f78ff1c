/*
 * Decodes UTF-8 into UTF-16 units and, as a separate step, lays units out as bytes. Invalid input
 * does not stop the decoder: it emits a replacement, moves on by a single byte and tries again
 * from there.
 */
#include "os/Utf16.h"

namespace os {

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            std::size_t need = 0;
            // The smallest value that needs this length; anything below is an overlong form. C0 80
            // decodes to 0, under 0x80, so each of its two bytes becomes U+FFFD.
            char32_t min = 0;
            if ((c & 0xE0) == 0xC0) {
                need = 1;
                cp = c & 0x1F;
                min = 0x80;
            } else if ((c & 0xF0) == 0xE0) {
                need = 2;
                cp = c & 0x0F;
                min = 0x800;
            } else if ((c & 0xF8) == 0xF0) {
                need = 3;
                cp = c & 0x07;
                min = 0x10000;
            }
            bool ok = need > 0;
            for (std::size_t k = 1; ok && k <= need; ++k) {
                if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                    ok = false;
                else
                    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            }
            if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                len = need + 1;
            } else {
                cp = 0xFFFD;
                len = 1;
            }
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper bits, 0x3D, give D83D and the lower ten, 0x200,
            // give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string Utf16LeBytes(const std::u16string& units)
{
    std::string out;
    out.reserve(units.size() * 2);
    for (char16_t u : units) {
        // Low byte first: U+20AC becomes AC 20. No byte order mark is added.
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

} // namespace os
