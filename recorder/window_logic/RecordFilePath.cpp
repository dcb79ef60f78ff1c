/*
 * Turns path texts from the operator, a manager or a schedule into the form the recording uses,
 * and derives names, titles and save dialogs from it. PathParts does the splitting; the functions
 * put its pieces together again with or without the extension. RecordFileFromText cuts any
 * extension, whereas ScheduleTargetName cuts only known recording ones. Overlong paths are passed
 * on unsplit by RecordFileFromText, and RecordFileRefusal supplies the message for them.
 */
#include "window_logic/RecordFilePath.h"

#include "engine/recording/PathParts.h"
#include "engine/recording/RecordFileNames.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/TempString.h"
#include "res/StringIds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";

std::string_view Trim(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(kBlanks);
    return s.substr(first, last - first + 1);
}

bool NamesCharacterDevice(const std::string& path)
{
    // With an error code, a path that doesn't exist or can't be examined counts as no device
    // instead of throwing.
    std::error_code ec;
    return std::filesystem::is_character_file(path, ec);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Giving both end iterators makes texts of different length unequal. The casts are needed
    // because tolower is undefined for negative char values, which UTF-8 bytes can be.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string RecordFileRefusal(const std::string& recordFile)
{
    if (recordFile.size() <= PathParts::kMaxPath)
        return {};
    return "Record file refused: a path of " + std::to_string(recordFile.size()) +
           " bytes is longer than the system allows (" + std::to_string(PathParts::kMaxPath) + ")";
}

RecordFileParts SplitRecordFile(const std::string& path)
{
    const PathParts parts(path.c_str());
    return {path, parts.fname + parts.ext, parts.drive + parts.dir};
}

std::string RecordFileFromText(std::string_view text, const std::string& current)
{
    const std::string trimmed(Trim(text));
    // Comparing with the current file comes before any cutting, or sending back an unchanged name
    // would shorten it each time: /rec/a.b stays whole if it is current, but /rec/a.b.ts becomes
    // /rec/a.b.
    if (trimmed == current || trimmed.size() > PathParts::kMaxPath || NamesCharacterDevice(trimmed))
        return trimmed;
    const PathParts parts(trimmed.c_str());
    return parts.drive + parts.dir + parts.fname;
}

std::string ScheduleTargetName(std::string_view path)
{
    // The extensions of every input kind and of the file dialogs' filters.
    static constexpr std::array<std::string_view, 10> kRecordingExtensions = {".ts",  ".trp", ".sdi", ".hex", ".iq",
                                                                              ".eti", ".m2a", ".mp2", ".aac", ".l3"};
    const std::string trimmed(Trim(path));
    const PathParts parts(trimmed.c_str());
    const bool recording = std::any_of(kRecordingExtensions.begin(), kRecordingExtensions.end(),
                                       [&](std::string_view e) { return EqualsIgnoringCase(parts.ext, e); });
    // So /rec/news.TS becomes /rec/news, while /rec/news.v2 keeps its ending as part of the name.
    return recording ? parts.drive + parts.dir + parts.fname : trimmed;
}

// The flags are tested in order and the first one set decides; with none set, the transport stream
// dialog is used. The members point to string literals, so the result stays valid after the call.
RecordFileDialog RecordFileDialogFor(const RecordInputKind& kind)
{
    static constexpr RecordFileDialog kTs{"TS Files (*.ts;*.trp)|*.ts;*.trp|All Files (*.*)|*.*||",
                                          "Save MPEG-2 Transport Stream", ".ts"};
    if (kind.sdi)
        return {"SDI Files (*.sdi;*.hex)|*.sdi;*.hex|All Files (*.*)|*.*||", "Save SDI Video Stream", ".sdi"};
    if (kind.iq)
        return {"IQ Files (*.iq)|*.iq|All Files (*.*)|*.*||", "Save IQ Samples", ".iq"};
    if (kind.dab) {
        switch (kind.dabFormat) {
        case 0:
            return {"DAB Files (*.eti)|*.eti|All Files (*.*)|*.*||", "Save DAB File", ".eti"};
        case 1:
            return {"MPEG Audio Files (*.m2a)|*.m2a|All Files (*.*)|*.*||", "Save MPEG File", ".mp2"};
        case 2:
            return {"AAC Files (*.aac)|*.aac|All Files (*.*)|*.*||", "Save AAC File", ".aac"};
        case 3:
            return kTs;
        default:
            return {"", "", ""};
        }
    }
    if (kind.l3)
        return {"L3 Files (*.l3)|*.l3|All Files (*.*)|*.*||", "Save L.3 Frames", ".ts"};
    return kTs;
}

std::string WithExtension(const std::string& path, std::string_view extension)
{
    // The length test comes first because the subtraction would wrap around for a path shorter
    // than the extension. With ".ts", /rec/a.ts is returned as it is, but /rec/a.TS becomes
    // /rec/a.TS.ts.
    if (path.size() >= extension.size() &&
        path.compare(path.size() - extension.size(), extension.size(), extension.data(), extension.size()) == 0)
        return path;
    return path + std::string(extension);
}

std::string RecordFileTitle(int instance, const std::string& recordFile)
{
    const PathParts parts(recordFile.c_str());
    return TempString(IDS_TITLE_FORMAT, instance, (parts.fname + parts.ext).c_str()).str();
}

bool IsDetailedReportFile(const std::string& recordFile, const std::string& homeFolder)
{
    std::string folder = homeFolder;
    // Adds the slash only when it is absent, so the home folder matches with or without one; an
    // empty home folder stands for the root.
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    const std::string file(Trim(recordFile));
    return file == folder + "TW_DetailedReport.ts" || file == folder + "TW_DetailedReport";
}
