/*
 * Formats text into the object's own buffer. Both constructors end in Format, which keeps buffer
 * and length in step and leaves an empty string when the format is null or vsnprintf fails.
 */
#include "engine/threads/TempString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "res/StringTable.h"

TempString::TempString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Format(format, args);
    va_end(args);
}

TempString::TempString(unsigned stringId, ...)
{
    // The table text is copied first, as at most 1023 bytes of format.
    char format[kCapacity] = {};
    if (const char* text = LoadResString(stringId))
        std::strncpy(format, text, kCapacity - 1);
    va_list args;
    va_start(args, stringId);
    Format(format, args);
    va_end(args);
}

TempString::~TempString() = default;

void TempString::Format(const char* format, va_list args)
{
    buffer[0] = '\0';
    length = 0;
    if (!format)
        return;
    const int n = std::vsnprintf(buffer, kCapacity, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return;
    }
    // vsnprintf returns the length the full text would have had: 1500 means 1023 bytes were
    // stored, so len becomes 1023.
    std::size_t len = static_cast<std::size_t>(n);
    if (len >= kCapacity) {
        len = kCapacity - 1;
        // Do not leave half a UTF-8 character at the cut.
        std::size_t start = len;
        // Steps back over continuation bytes to the last lead byte. If the buffer ends in E2 82,
        // start stops at 1022, the lead at 1021 needs 3 bytes but has 2, and len becomes 1021.
        while (start > 0 && (static_cast<unsigned char>(buffer[start - 1]) & 0xC0u) == 0x80u)
            --start;
        if (start > 0) {
            const unsigned char lead = static_cast<unsigned char>(buffer[start - 1]);
            const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > 1 && len - (start - 1) < need)
                len = start - 1;
        }
        buffer[len] = '\0';
    }
    length = len;
}
