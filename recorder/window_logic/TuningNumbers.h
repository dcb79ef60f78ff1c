#pragma once
// Number reading of the tuning fields: the leading decimal integer of a text
// as the fields' users read it (blanks and a sign before it allowed).
#include <cstdint>
#include <optional>
#include <string_view>

// The leading integer, or nothing when the text does not begin with one or
// it does not fit 32 bits.
std::optional<std::int32_t> LeadingInt32(std::string_view text);
// The same, with 0 for a text without a usable number.
std::int32_t IntValueOf(std::string_view text);
