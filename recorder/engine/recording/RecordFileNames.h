#pragma once
// Names of recording files: the single-file name with its time placeholders,
// the series name with time stamp and five-digit index, and the extension
// that follows from the input kind.

#include <cstdint>
#include <ctime>
#include <string>

class SettingsStore;

struct RecordInputKind {
    bool sdi = false;
    bool iq = false;
    bool dab = false;
    std::int32_t dabFormat = 0;
    bool l3 = false;
};
// The input kind the settings describe now.
RecordInputKind RecordInputKindOf(const SettingsStore& store);

// ".sdi", ".iq", ".eti"/".m2a"/".aac"/".ts" or none for DAB, ".l3" or ".ts".
std::string RecordFileExtension(const RecordInputKind& kind);

// Replaces %Y %y %M %D %d %H %h %m %S %s by the parts of `local`.
void ExpandTimePlaceholders(std::string& name, const std::tm& local);

// Five characters: zero-padded, or the last five of a longer text.
std::string FormatFileIndex(std::int32_t value);
// At least two digits.
std::string FormatTwoDigits(std::int32_t value);

// The record file and the extension; placeholders expanded in Manual mode.
std::string SingleFileName(const std::string& recordFile, const std::string& extension, bool manualMode,
                           const std::tm& local);
// name with "_" and number before its extension (after it when the name
// does not end with the extension).
std::string NumberedFileName(const std::string& name, const std::string& extension, int number);
// directory + base + "_" + %Y%m%d_%H%M%S + "_" + index + extension; a
// missing '/' at the end of the directory is supplied.
std::string SeriesFileName(const std::string& directory, const std::string& baseName, const std::tm& local,
                           std::int32_t index, const std::string& extension);
// Time and index of a series file name "<base>_YYYYMMDD_HHMMSS_NNNNN[.ext]"
// (local time). False when the name is not one of base's series files or
// carries an impossible time.
bool ParseSeriesFileName(const std::string& fileName, const std::string& baseName, std::int64_t* time,
                         std::int32_t* index);
