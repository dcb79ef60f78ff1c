#pragma once
// A fixed-size formatting buffer for message texts: printf-style from a
// format, or from a string-table text used as the format. Output beyond
// 1023 bytes is cut (never inside a UTF-8 character). No heap memory.
#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

class TempString {
public:
    static constexpr std::size_t kCapacity = 1024; // including the terminator

    explicit TempString(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The string-table text with this id as the format (empty when absent).
    explicit TempString(unsigned stringId, ...);
    virtual ~TempString();

    const char* c_str() const { return buffer; }
    std::size_t size() const { return length; }
    std::string_view view() const { return std::string_view(buffer, length); }
    std::string str() const { return std::string(buffer, length); }
    operator std::string_view() const { return view(); }

private:
    void Format(const char* format, va_list args);

    char buffer[kCapacity];
    std::size_t length = 0;
};
