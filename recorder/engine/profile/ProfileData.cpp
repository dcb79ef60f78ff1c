/*
 * Keeps profile values as sections of typed entries and converts them to text and back. Serialize
 * escapes names and texts as it writes; Parse splits the text into lines and fields first and
 * unescapes each part afterwards, so an escaped newline or equals sign is never taken for
 * structure. Nothing here locks: an object shared between threads needs its owner's lock.
 */
#include "engine/profile/ProfileData.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace {

// A value runs to the end of its line, so it needs only control bytes and '%' escaped; a name must
// also hide the characters that mark headers, comments and its own end. Bytes from 0x80 up pass
// unchanged, which keeps UTF-8 readable.
bool NeedsEscape(unsigned char c, bool isName)
{
    if (c < 0x20 || c == 0x7F || c == '%')
        return true;
    return isName && (c == '=' || c == '[' || c == ']' || c == '#' || c == ';');
}

std::string Escape(const std::string& s, bool isName)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    // The unsigned type matters: a negative char would count as a control byte and index hex[]
    // below zero. A newline, 0x0A, becomes "%0A".
    for (unsigned char c : s) {
        if (NeedsEscape(c, isName)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two digits must follow the '%'. In "a%4" i is 1 and the size 3, so 1 + 2 >= 3 rejects
        // it; in "%41" 0 + 2 < 3 passes and gives 'A'.
        if (i + 2 >= s.size())
            return std::nullopt;
        int hi = HexDigit(s[i + 1]);
        int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::optional<std::int32_t> ParseInt(const std::string& s)
{
    if (s.empty())
        return std::nullopt;
    size_t i = (s[0] == '-') ? 1 : 0;
    if (i == s.size())
        return std::nullopt;
    // Checked by hand because strtoll alone would also accept leading blanks, a plus sign and
    // trailing text.
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // errno catches numbers too long for long long; the limits catch those that fit there but not
    // in 32 bits, such as 2147483648.
    if (errno != 0 || v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

} // namespace

std::optional<std::int32_t> ProfileData::ReadInt(const std::string& section, const std::string& name) const
{
    auto s = sections.find(section);
    if (s == sections.end())
        return std::nullopt;
    auto v = s->second.find(name);
    if (v == s->second.end() || !std::holds_alternative<std::int32_t>(v->second))
        return std::nullopt;
    return std::get<std::int32_t>(v->second);
}

std::optional<std::string> ProfileData::ReadString(const std::string& section, const std::string& name) const
{
    auto s = sections.find(section);
    if (s == sections.end())
        return std::nullopt;
    auto v = s->second.find(name);
    if (v == s->second.end() || !std::holds_alternative<std::string>(v->second))
        return std::nullopt;
    return std::get<std::string>(v->second);
}

bool ProfileData::Write(const std::string& section, const std::string& name, ProfileValue value)
{
    auto& sec = sections[section];
    auto it = sec.find(name);
    // Variants of different types are never equal, so writing the text "5" over the integer 5
    // counts as a change.
    if (it != sec.end() && it->second == value)
        return false;
    sec.insert_or_assign(name, std::move(value));
    return true;
}

bool ProfileData::Delete(const std::string& section, const std::string& name)
{
    auto s = sections.find(section);
    if (s == sections.end())
        return false;
    if (s->second.erase(name) == 0)
        return false;
    // An emptied section is dropped so that the data compares equal to data that never had it and
    // Serialize writes no bare header.
    if (s->second.empty())
        sections.erase(s);
    return true;
}

std::string ProfileData::Serialize() const
{
    std::string out = "# Kelvra profile\n";
    for (const auto& [section, values] : sections) {
        out += '[';
        out += Escape(section, true);
        out += "]\n";
        for (const auto& [name, value] : values) {
            out += Escape(name, true);
            if (std::holds_alternative<std::int32_t>(value)) {
                out += "=i:";
                out += std::to_string(std::get<std::int32_t>(value));
            } else {
                out += "=s:";
                out += Escape(std::get<std::string>(value), false);
            }
            out += '\n';
        }
    }
    return out;
}

ProfileData ProfileData::Parse(const std::string& text, std::vector<int>* badLines)
{
    ProfileData data;
    // Values below a section header that cannot be read have no section to
    // go to: they are dropped with it.
    enum class Place { None, Section, Lost } place = Place::None;
    std::string currentName;
    int lineNo = 0;
    size_t pos = 0;
    auto bad = [&] {
        if (badLines)
            badLines->push_back(lineNo);
    };
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        // Accepts CRLF line ends. A carriage return belonging to a value is stored as "%0D", so
        // none is lost here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[') {
            std::optional<std::string> name;
            if (line.size() >= 2 && line.back() == ']') {
                std::string raw = line.substr(1, line.size() - 2);
                // Brackets inside a section name are written escaped; a bare one, as in "[a][b]",
                // makes the header unreadable.
                if (raw.find_first_of("[]") == std::string::npos)
                    name = Unescape(raw);
            }
            if (!name) {
                bad();
                place = Place::Lost;
                continue;
            }
            currentName = *name;
            place = Place::Section;
            continue;
        }
        if (place != Place::Section) {
            bad();
            continue;
        }
        size_t eq = line.find('=');
        // The first '=' ends the name, since one inside a name is escaped. The shortest value is
        // an empty text: "a=s:" has eq 1 and size 4, which just satisfies eq + 3.
        if (eq == std::string::npos || line.size() < eq + 3 || line[eq + 2] != ':') {
            bad();
            continue;
        }
        auto name = Unescape(line.substr(0, eq));
        const char type = line[eq + 1];
        const std::string payload = line.substr(eq + 3);
        // Stays empty for an unknown type letter as well as for an unreadable payload, so the one
        // test below reports both.
        std::optional<ProfileValue> value;
        if (type == 'i') {
            if (auto v = ParseInt(payload))
                value = *v;
        } else if (type == 's') {
            if (auto v = Unescape(payload))
                value = std::move(*v);
        }
        if (!name || !value) {
            bad();
            continue;
        }
        // A section comes into being with its first value, so a header with nothing below it
        // leaves no trace. A repeated header continues the same section, and of a repeated name
        // the last value wins.
        data.sections[currentName].insert_or_assign(*name, std::move(*value));
    }
    return data;
}
