/*
 * Builds the names of recording files and reads series names back. The settings give an input
 * kind, the kind gives the extension, and the extension goes into a single-file, numbered or
 * series name. SeriesFileName and ParseSeriesFileName belong together: a change to the stamp or
 * the index width in one needs the same change in the other and in kSuffixLength. Nothing here
 * keeps state; callers pass the local time in.
 */
#include "engine/recording/RecordFileNames.h"

#include <cctype>
#include "engine/settings/SettingsStore.h"
#include <cstdio>

namespace {

constexpr std::size_t kSuffixLength = 22; // "_YYYYMMDD_HHMMSS_NNNNN"

// Takes plain digits, no sign or space, and leaves *value alone on failure. The caller must make
// sure that pos + n lies within s; with at most five digits, as used here, v cannot overflow.
bool Digits(const std::string& s, std::size_t pos, std::size_t n, int* value)
{
    int v = 0;
    for (std::size_t k = pos; k < pos + n; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(s[k])))
            return false;
        v = v * 10 + (s[k] - '0');
    }
    *value = v;
    return true;
}

// The search goes on behind the inserted value, so a value containing the token could not cause an
// endless loop.
void ReplaceAll(std::string& text, const char* token, const std::string& value)
{
    const std::string what(token);
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + value.size()))
        text.replace(at, what.size(), value);
}

std::string Padded2(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}

} // namespace

RecordInputKind RecordInputKindOf(const SettingsStore& store)
{
    // The values are matched by position, so their order must follow the fields of
    // RecordInputKind.
    return {store.GetSdiMode(), store.GetIqMode(), store.GetDabMode(), store.GetDabFormat(), store.GetL3Mode()};
}

// When several flags are set, the first test wins: SDI, then IQ, then DAB, then L3. A DAB format
// outside 0 to 3 gives an empty extension.
std::string RecordFileExtension(const RecordInputKind& kind)
{
    if (kind.sdi)
        return ".sdi";
    if (kind.iq)
        return ".iq";
    if (kind.dab) {
        switch (kind.dabFormat) {
        case 0:
            return ".eti";
        case 1:
            return ".m2a";
        case 2:
            return ".aac";
        case 3:
            return ".ts";
        default:
            return "";
        }
    }
    return kind.l3 ? ".l3" : ".ts";
}

// Case matters for one letter: %M is the month and %m the minute, while the other letters mean the
// same in both cases. std::tm counts years from 1900 and months from 0, hence the two additions.
void ExpandTimePlaceholders(std::string& name, const std::tm& local)
{
    const std::string year = std::to_string(local.tm_year + 1900);
    ReplaceAll(name, "%Y", year);
    ReplaceAll(name, "%y", year);
    ReplaceAll(name, "%M", Padded2(local.tm_mon + 1));
    const std::string day = Padded2(local.tm_mday);
    ReplaceAll(name, "%D", day);
    ReplaceAll(name, "%d", day);
    const std::string hour = Padded2(local.tm_hour);
    ReplaceAll(name, "%H", hour);
    ReplaceAll(name, "%h", hour);
    ReplaceAll(name, "%m", Padded2(local.tm_min));
    const std::string second = Padded2(local.tm_sec);
    ReplaceAll(name, "%S", second);
    ReplaceAll(name, "%s", second);
}

// 42 becomes "00042" and 123456 becomes "23456", so indices 100000 apart share the same text.
std::string FormatFileIndex(std::int32_t value)
{
    std::string text = std::to_string(value);
    if (text.size() < 5)
        text.insert(0, 5 - text.size(), '0');
    return text.substr(text.size() - 5);
}

std::string FormatTwoDigits(std::int32_t value)
{
    std::string text = std::to_string(value);
    return text.size() == 1 ? "0" + text : text;
}

std::string SingleFileName(const std::string& recordFile, const std::string& extension, bool manualMode,
                           const std::tm& local)
{
    std::string name = recordFile + extension;
    // The expansion runs over the whole path, folders included; in the other modes a "%" stays in
    // the name as it is.
    if (manualMode)
        ExpandTimePlaceholders(name, local);
    return name;
}

// "a.ts" with ".ts" and 2 gives "a_2.ts". An empty extension matches any name, and the number then
// goes at the very end.
std::string NumberedFileName(const std::string& name, const std::string& extension, int number)
{
    const bool hasExtension = name.size() >= extension.size() &&
                              name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
    const std::size_t stem = hasExtension ? name.size() - extension.size() : name.size();
    return name.substr(0, stem) + "_" + std::to_string(number) + name.substr(stem);
}

std::string SeriesFileName(const std::string& directory, const std::string& baseName, const std::tm& local,
                           std::int32_t index, const std::string& extension)
{
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    // A directory without its closing separator must not glue the folder's
    // name onto the base name.
    const bool needsSeparator = !directory.empty() && directory.back() != '/';
    return directory + (needsSeparator ? "/" : "") + baseName + "_" + stamp + "_" + FormatFileIndex(index) + extension;
}

bool ParseSeriesFileName(const std::string& fileName, const std::string& baseName, std::int64_t* time,
                         std::int32_t* index)
{
    // The suffix starts at the third "_" from the end of the name.
    std::size_t pos = std::string::npos;
    int found = 0;
    // Counting from the end lets the base name contain "_" itself: in
    // "news_a_20240305_140709_00012.ts" the third one is at position 6, right behind "news_a".
    for (std::size_t k = fileName.size(); k-- > 0;) {
        if (fileName[k] == '_' && ++found == 3) {
            pos = k;
            break;
        }
    }
    // This length check is what allows the fixed positions up to 21 to be read below.
    if (pos == std::string::npos || fileName.size() - pos < kSuffixLength)
        return false;
    const std::string suffix = fileName.substr(pos, kSuffixLength);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, idx = 0;
    if (suffix[0] != '_' || suffix[9] != '_' || suffix[16] != '_' || !Digits(suffix, 1, 4, &year) ||
        !Digits(suffix, 5, 2, &month) || !Digits(suffix, 7, 2, &day) || !Digits(suffix, 10, 2, &hour) ||
        !Digits(suffix, 12, 2, &minute) || !Digits(suffix, 14, 2, &second) || !Digits(suffix, 17, 5, &idx))
        return false;
    if (year < 1970 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
        return false;
    // Only the recorder's own names: base + suffix + extension, same letter case.
    const std::size_t dot = fileName.find_last_of('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    // Comparing the whole stem refuses another series' base name as well as extra characters after
    // the index, such as "_00012b.ts".
    if (stem != baseName + suffix)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1; // daylight saving as the system decides
    const std::time_t t = std::mktime(&tm);
    // mktime reports failure as -1; times before the epoch are refused with it. The outputs are
    // written after this last test, so a refused name leaves them unchanged.
    if (t < 0)
        return false;
    *time = static_cast<std::int64_t>(t);
    *index = idx;
    return true;
}
