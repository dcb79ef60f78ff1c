#pragma once
// The record file's path rules: normalising what the operator typed, the
// extension and file dialog of each input kind, the window title.
#include <cstdint>
#include <string>
#include <string_view>

class SettingsStore;

struct RecordFileParts {
    std::string recordFile;      // the path the recording uses
    std::string baseFileName;    // its name without extension
    std::string recordDirectory; // its folder, with its trailing '/'
};

// The path split without changing it.
RecordFileParts SplitRecordFile(const std::string& path);
// Blanks at both ends removed and the extension of the file name cut (a dot
// in a folder name is kept), then split.
RecordFileParts NormaliseRecordFile(std::string_view path);

struct InputKind {
    bool sdiMode = false;
    bool iqMode = false;
    bool dabMode = false;
    std::int32_t dabFormat = 0;
    bool l3Mode = false;
};
InputKind InputKindOf(const SettingsStore& store);

// The save dialog of the record file: filter ("description|patterns|...||"),
// title and the extension the chosen path gets.
struct RecordFileDialog {
    const char* filter;
    const char* title;
    const char* extension; // empty for a DAB format without a file kind
};
RecordFileDialog RecordFileDialogFor(const InputKind& kind);

// The path with the extension appended unless it already ends with it
// (compared case-sensitively).
std::string WithExtension(const std::string& path, std::string_view extension);

// "%d. KELVRA - %s" with the instance and the record file's name without its folder.
std::string RecordFileTitle(int instance, const std::string& recordFile);

// The record files that ask for a settings report at each start: the file
// "TW_DetailedReport.ts" in the home folder, with or without its extension.
bool IsDetailedReportFile(const std::string& recordFile, const std::string& homeFolder);
