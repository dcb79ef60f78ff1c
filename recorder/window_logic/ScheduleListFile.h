#pragma once
// The schedule list file: the stored schedules as line-oriented XML-like
// text, one byte per character (UTF-8 bytes for texts outside ASCII), every
// line ending in CR LF, no escaping. Save and load of the editor's buttons;
// the window shows the returned message.
//
// Save: file dialog, then ScheduleListFileName, then the overwrite question
// for that name, then SaveScheduleList. Load: the erase question, the file
// dialog, then LoadScheduleList; Cancel or an empty name at either step
// changes nothing, and the editor refills its list from the profile after a
// load that succeeded.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The file's text for the given stored texts, in their order.
std::string FormatScheduleList(const std::vector<std::string>& storedTexts);

// The name the save uses: ".xml" appended unless the name ends in "xml"
// (compared with case). Done before the overwrite question.
std::string ScheduleListFileName(const std::string& chosen);

struct ScheduleListParse {
    bool ok = false;
    std::string error; // for the operator when !ok
    // (value number, stored text) in file order; a later one replaces an earlier.
    std::vector<std::pair<int, std::string>> entries;
    int elementCount = 0; // elements read, one per entry
};

// Reads a whole file's bytes. A file that is damaged, truncated, larger than
// kMaxScheduleListBytes, holds an entry that is not sound, schedule elements
// that cannot be read (indented lines) or no schedule element at all (but
// for the empty list as a save writes it) is refused as a whole with the
// reason; nothing of it is to be stored then.
constexpr std::size_t kMaxScheduleListBytes = 1 << 20;
ScheduleListParse ParseScheduleList(std::string_view bytes);

struct ScheduleListResult {
    bool ok = false;
    std::string message; // the text of the message box
    std::string caption; // "Save", "Load" or "Error"
    int loaded = 0;      // schedules stored by a load
};

// Writes every stored schedule (values 1 to 100 in order) to path, replacing
// the file (or the file its link leads to, where os::FindWritePlace follows
// the link) in one step, keeping its group and mode where the saver can. A file that cannot be written, a link that is
// not followed, or a path that names anything but a regular file, is a failure that leaves what was there.
ScheduleListResult SaveScheduleList(const std::string& path);

// Replaces the stored schedules by those of the file and writes the counter
// with the number of entries stored. When the file cannot be read (anything
// but a regular file is not opened) or is refused, the stored schedules and
// the counter stay as they were.
ScheduleListResult LoadScheduleList(const std::string& path);
