#pragma once
// The stored schedules of the current profile section: values "1" to "100"
// of its "\Schedule Data" subkey, and the editor's counter
// "Recording Schedule Counter" in the section itself. User-interface thread.
#include "window_logic/ScheduleDateTime.h"

#include <string>

// The lowest number whose value is empty; 0 when all 100 hold text.
int FindFreeScheduleNumber();

// Writes fields (fields 0 to 13 in "%d|" form, without the last "|"), "|",
// path and "|0" under the lowest empty value. False when no value is empty,
// when the text is not a sound entry (CheckScheduleText) or its number is
// not the value it would go to, or when the profile refused the write.
bool StoreNewScheduleEntry(const std::string& fields, const std::string& path);

// Removes the value named id when some stored entry's field 0 reads as id.
bool DeleteScheduleById(int id);

int ReadScheduleCounter();
bool WriteScheduleCounter(int count);

// The number of non-empty values. The counter holds it: every path that
// stores or removes entries (also an SNMP SET) brings the counter up to date
// with UpdateScheduleCounter, which returns the number.
int CountStoredSchedules();
int UpdateScheduleCounter();

// Removes the one-shot entries whose start lies before now. scheduleCount
// becomes the number of entries stored, and the counter holds it. Returns
// how many were removed.
int PurgePastOneShots(const LocalDateTime& now, int& scheduleCount);

// Sets or clears the run flag (the last character) of value n; false when
// the value is empty or the write failed. An unchanged flag is not written.
bool SetScheduleRunFlag(int n, bool running);
// Clears every run flag; at program start nothing runs yet.
void ClearScheduleRunFlags();

// Converts the up to 20 schedules of the older form ("Recording Schedule%d"
// with ',' between fields and "Recording Schedule Path %d") into stored
// values of the same number, where that value is empty; removes the old
// values in any case. Returns how many were converted.
int MigrateLegacySchedules();
