#pragma once
// Cutting UTF-8 text to a number of bytes without splitting a character.
#include <cstddef>
#include <string_view>

// The longest start of `text` of at most maxBytes bytes that ends on a
// character boundary.
std::string_view CutUtf8(std::string_view text, std::size_t maxBytes);
