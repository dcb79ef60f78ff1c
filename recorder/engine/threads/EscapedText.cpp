/*
 * Walks the UTF-8 bytes once, copying them or replacing a control character's whole sequence with
 * a visible escape.
 */
#include "engine/threads/EscapedText.h"

#include <cstdio>

namespace {

void AppendHex(std::string& out, const char* format, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    out += buffer;
}

} // namespace

std::string ReportedText(std::string_view text)
{
    // Only one line end goes: of "a\n\n" the first \n stays and is escaped.
    if (text.ends_with('\n')) {
        text.remove_suffix(1);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The 0 past the end matches no continuation byte, so a cut-off sequence is copied
        // unchanged.
        const auto next = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
        };
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            AppendHex(out, "\\x%02X", c);
        } else if (c == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) { // U+0080 to U+009F
            AppendHex(out, "\\u%04X", next(1));
            ++i;
        } else if (c == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) { // U+2028, U+2029
            // E2 80 A8 gives 0x2000 + 0xA8 - 0x80 = 0x2028.
            AppendHex(out, "\\u%04X", 0x2000u + next(2) - 0x80u);
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
