/*
 * Writes each UTF-16 unit low byte first, without byte order mark or terminator: U+20AC becomes AC
 * 20.
 */
#include "support/TestSupport.h"

namespace testsupport {

std::string Utf16le(const std::u16string& text)
{
    std::string out;
    for (char16_t u : text) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

} // namespace testsupport
