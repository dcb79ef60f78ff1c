/*
 * Converts between the recorder's stored values and the numbers and texts its SNMP variables
 * carry. The conversions for a GET give a value for whatever is stored, while those for a SET
 * return an empty optional for input they can't take. A schedule read by a manager goes through
 * ScheduleCommaForm, which quotes the path with CommaField; one sent back is taken apart by
 * SplitQuoted, joined again with "|" and judged by CheckScheduleText. The only state kept between
 * calls is the version text, built on first use.
 */
#include "window_logic/MibValues.h"

#include "window_logic/ScheduleEntry.h"

#include <vorez/VzTsIpPars.h>

#include <arpa/inet.h>

#include <cstdio>
#include <vector>

namespace {

constexpr const char* kVersionNumbers = "2, 38, 24, 385";

// Fields separated by ","; a field in double quotes may hold "," and, as
// "", a double quote, and ends at its closing quote. Empty when a quote is
// left open or text follows it.
std::optional<std::vector<std::string>> SplitQuoted(std::string_view text)
{
    // Each pass reads one field and leaves i at the comma after it or at the end of the text. So
    // 1,"a,b" gives the two fields 1 and a,b, an empty text gives one empty field, and a trailing
    // comma adds an empty last field.
    std::vector<std::string> fields;
    std::string field;
    std::size_t i = 0;
    while (true) {
        field.clear();
        if (i < text.size() && text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] != '"') {
                    field += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == '"') {
                    // A doubled quote stands for one character, so the second is skipped here and
                    // can't be taken for the closing quote.
                    field += '"';
                    ++i;
                } else {
                    break;
                }
            }
            ++i; // the closing quote
            if (i < text.size() && text[i] != ',')
                return std::nullopt;
        } else {
            const std::size_t comma = std::min(text.find(',', i), text.size());
            field.assign(text.substr(i, comma - i));
            // Quotes count only when they open the field; even a blank before the opening quote
            // makes the whole text refused.
            if (field.find('"') != std::string::npos)
                return std::nullopt;
            i = comma;
        }
        fields.push_back(field);
        if (i >= text.size())
            return fields;
        ++i; // the comma
    }
}

// A field as a manager sends it back: in double quotes (each one inside
// doubled) when it holds a comma, else as it is.
std::string CommaField(std::string_view field)
{
    if (field.find(',') == std::string_view::npos)
        return std::string(field);
    std::string quoted = "\"";
    for (char c : field)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

} // namespace

// Works from the end, because only the last two separators are sure to be field borders once the
// path may hold commas: 1|2|/a,b|0 becomes 1,2,"/a,b","0". A text without any "|" is followed by
// an empty quoted run flag.
std::string ScheduleCommaForm(std::string_view stored)
{
    if (stored.empty())
        return {};
    const std::size_t last = stored.rfind('|');
    if (last == std::string_view::npos)
        return std::string(stored) + ",\"\"";
    // The path (the field before the run flag) may hold commas.
    const std::size_t pathStart = last == 0 ? std::string_view::npos : stored.rfind('|', last - 1);
    std::string head(stored.substr(0, pathStart == std::string_view::npos ? last : pathStart));
    for (char& c : head)
        if (c == '|')
            c = ',';
    if (pathStart != std::string_view::npos)
        head += "," + CommaField(stored.substr(pathStart + 1, last - pathStart - 1));
    return head + ",\"" + std::string(stored.substr(last + 1)) + "\"";
}

std::optional<std::string> ScheduleFromCommaForm(std::string_view text)
{
    std::string stored;
    if (text.find('|') != std::string_view::npos) {
        stored = text;
    } else {
        const auto fields = SplitQuoted(text);
        if (!fields || (fields->size() != kScheduleFieldCount - 1 && fields->size() != kScheduleFieldCount))
            return std::nullopt;
        // The text holds no "|" in this branch, so no field can either, and the joined form splits
        // back into the same fields.
        for (std::size_t i = 0; i < fields->size(); ++i)
            stored += (i ? "|" : "") + (*fields)[i];
        if (fields->size() == kScheduleFieldCount - 1)
            stored += "|0";
    }
    // A result that tests true means the entry is refused. Both branches pass through this check,
    // so a text sent in stored form gets no shortcut.
    if (CheckScheduleText(stored))
        return std::nullopt;
    // The run flag is the scheduler's own: an entry a manager stores has
    // not run, so that the scheduler starts it.
    return stored.substr(0, stored.rfind('|') + 1) + "0";
}

std::string ScheduleListText(const std::array<std::string, kMibScheduleEntries>& stored)
{
    std::string text;
    for (int n = 1; n <= kMibScheduleEntries; ++n) {
        // An unused entry keeps its number and leaves just "n: " and the blank, so a manager can
        // still count the entries.
        text += std::to_string(n) + ": ";
        if (!stored[std::size_t(n - 1)].empty())
            text += ScheduleCommaForm(stored[std::size_t(n - 1)]);
        text += ' ';
        // Answers are cut at kMibMaxText, so further entries would be lost anyway. The text
        // returned may exceed the limit by part of the last entry.
        if (text.size() > kMibMaxText)
            break;
    }
    return text;
}

std::optional<std::array<std::uint8_t, 4>> ParseMibIpText(std::string_view text)
{
    if (text.size() < 7 || text.size() > 15)
        return std::nullopt;
    for (char c : text)
        if (c != '.' && (c < '0' || c > '9'))
            return std::nullopt;
    in_addr address{};
    if (inet_pton(AF_INET, std::string(text).c_str(), &address) != 1)
        return std::nullopt;
    std::array<std::uint8_t, 4> bytes{};
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&address.s_addr);
    std::copy(raw, raw + 4, bytes.begin());
    return bytes;
}

std::string MibIpText(const std::uint8_t (&address)[4])
{
    // Fifteen characters for the longest address and the terminating 0.
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    return text;
}

std::int32_t MibIpProtocol(std::int32_t recordProtocol)
{
    switch (recordProtocol) {
    case VZ_IP_PROTO_AUTO:
        return 0;
    case VZ_IP_PROTO_RTP:
        return 1;
    case VZ_IP_PROTO_UDP:
        return 2;
    default:
        // An unlisted record code is reported unchanged; the opposite direction, RecordIpProtocol,
        // refuses numbers outside 0 to 2.
        return recordProtocol;
    }
}

std::optional<std::int32_t> RecordIpProtocol(std::int32_t mibProtocol)
{
    switch (mibProtocol) {
    case 0:
        return VZ_IP_PROTO_AUTO;
    case 1:
        return VZ_IP_PROTO_RTP;
    case 2:
        return VZ_IP_PROTO_UDP;
    default:
        return std::nullopt;
    }
}

std::int32_t MibVideoLines(std::int32_t s)
{
    if (s == 1 || s == 88)
        return 525;
    if (s == 2 || s == 89)
        return 625;
    if (s >= 80 && s <= 87)
        return 720;
    // 62 to 66 lie among the 1080-line codes but are 2160p.
    if ((s >= 50 && s <= 55) || (s >= 62 && s <= 66))
        return 2160;
    // This range also spans 62 to 66, so it must stay below the 2160 test: 61 gives 1080, but 64
    // has already returned 2160.
    if (s >= 56 && s <= 79)
        return 1080;
    return 0;
}

std::string MibVersionText()
{
    // The version never changes while the program runs.
    static const std::string text = [] {
        int major = 0, minor = 0, patch = 0, build = 0;
        std::sscanf(kVersionNumbers, "%d, %d, %d, %d", &major, &minor, &patch, &build);
        char buf[64];
        // Even four numbers of 11 characters each would make 61 characters, which fits the buffer.
        std::snprintf(buf, sizeof buf, "Version %d.%d.%d Build %d", major, minor, patch, build);
        return std::string(buf);
    }();
    return text;
}

bool MibSetValueAccepted(MibVar var, std::int32_t value)
{
    switch (var) {
    case MibVar::AdapterIndex:
        return value >= 1;
    case MibVar::IpFecMode:
    case MibVar::PidFilterActive:
    case MibVar::PidFilterPositive:
    case MibVar::PidFilterDropNull:
    case MibVar::Recording:
    case MibVar::ScheduleMode:
    case MibVar::RemoteControl:
        return value == 0 || value == 1;
    case MibVar::IpProtocol:
    case MibVar::RecordMode:
    case MibVar::AutoErase:
        return value >= 0 && value <= 2;
    case MibVar::IpPort:
    case MibVar::IpSourceFilterPort:
        return value >= 0 && value <= 65535;
    case MibVar::FileDuration:
    case MibVar::FileSizeMb:
    case MibVar::EraseAgeHours:
        return value >= 1;
    case MibVar::MaxFiles:
        return value >= 0;
    default:
        // Other variables have no fixed range here, so their values pass and any further check is
        // left to the caller.
        return true;
    }
}
