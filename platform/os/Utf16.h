#pragma once
// UTF-8 to UTF-16 little-endian, for the files whose format asks for it
// (the message log, the agent's diagnostic log).
#include <string>
#include <string_view>

// Code units of text; a byte that is not valid UTF-8 becomes U+FFFD.
namespace os {

std::u16string Utf8ToUtf16(std::string_view text);
// The code units as little-endian bytes.
std::string Utf16LeBytes(const std::u16string& units);

} // namespace os
