#pragma once
// The record file's path rules: normalising what the operator typed, the
// extension and file dialog of each input kind, the window title.
#include "engine/recording/RecordFileNames.h"

#include <string>
#include <string_view>

// The record file is kept without the extension that the writer adds: the
// extension is cut once, where a text comes in (the record-file field, Save
// As, a manager's SET, a schedule's target), and a stored record file is
// applied as it is, so that a name's other dots stay part of it.
struct RecordFileParts {
    std::string recordFile;      // the path the recording uses
    std::string baseFileName;    // its name: everything after the folder
    std::string recordDirectory; // its folder, with its trailing '/'
};

// Why a record file is refused wherever it comes in (the profile, the
// field, Save As, a manager's SET), "" when it is not: a path longer than
// the system takes (PathParts::kMaxPath) names no file the writer could
// open.
std::string RecordFileRefusal(const std::string& recordFile);

// The record file split into folder and name, without changing it.
RecordFileParts SplitRecordFile(const std::string& path);
// The record file that a text names: blanks at both ends removed and the
// extension of the file name cut (a dot in a folder name is kept). The
// current record file, which the field and a manager's GET show, stays as
// it is; so does a path that names a device (such as /dev/null), and one
// that is too long to be split (RecordFileRefusal refuses it).
std::string RecordFileFromText(std::string_view text, const std::string& current);
// A schedule's target without the extension of a recording file (".ts",
// ".sdi", ...; any case) and without blanks at both ends: the writer adds
// the extension of the input after the time stamp. Any other dot is part of
// the name.
std::string ScheduleTargetName(std::string_view path);

// The save dialog of the record file: filter ("description|patterns|...||"),
// title and the extension the chosen path gets.
struct RecordFileDialog {
    const char* filter;
    const char* title;
    const char* extension; // empty for a DAB format without a file kind
};
RecordFileDialog RecordFileDialogFor(const RecordInputKind& kind);

// The path with the extension appended unless it already ends with it
// (compared case-sensitively).
std::string WithExtension(const std::string& path, std::string_view extension);

// "%d. KELVRA - %s" with the instance and the record file's name without its folder.
std::string RecordFileTitle(int instance, const std::string& recordFile);

// The record files that ask for a settings report at each start: the file
// "TW_DetailedReport.ts" in the home folder, with or without its extension.
bool IsDetailedReportFile(const std::string& recordFile, const std::string& homeFolder);
