#include "engine/recording/RecordFileNames.h"

#include "engine/settings/SettingsStore.h"

#include <cstdio>

namespace {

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
    return {store.GetSdiMode(), store.GetIqMode(), store.GetDabMode(), store.GetDabFormat(), store.GetL3Mode()};
}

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
    if (manualMode)
        ExpandTimePlaceholders(name, local);
    return name;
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
