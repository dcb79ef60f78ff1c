/*
 * Sets and reads thread names, cutting a name beforehand because pthread_setname_np refuses one
 * that is too long.
 */
#include "os/ThreadName.h"

namespace os {

std::string ShortThreadName(std::string_view name)
{
    // If a two-byte character fills bytes 14 and 15 (from 0), the cut at 15 meets its second byte
    // and moves to 14, dropping the character whole.
    std::size_t len = name.size() < kMaxThreadNameLength ? name.size() : kMaxThreadNameLength;
    if (len < name.size()) {
        // Step back over UTF-8 continuation bytes so no character is split.
        while (len > 0 && (static_cast<unsigned char>(name[len]) & 0xC0u) == 0x80u)
            --len;
    }
    return std::string(name.substr(0, len));
}

bool SetThreadName(pthread_t thread, std::string_view name)
{
    return pthread_setname_np(thread, ShortThreadName(name).c_str()) == 0;
}

bool SetCurrentThreadName(std::string_view name) { return SetThreadName(pthread_self(), name); }

std::string GetThreadName(pthread_t thread)
{
    char buffer[kMaxThreadNameLength + 1] = {};
    if (pthread_getname_np(thread, buffer, sizeof buffer) != 0)
        return {};
    return buffer;
}

} // namespace os
