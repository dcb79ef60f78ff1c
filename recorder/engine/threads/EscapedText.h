#pragma once
// A reported text as the message log, its traps and the status bar show it:
// control characters written out, so that a name holding a line break (a
// record file "a\nb") can neither break a log line in two nor forge one.
#include <string>
#include <string_view>

// The text's own line end (a last "\n" or "\r\n", which some texts carry)
// dropped; then tab, line feed and carriage return as \t, \n and \r, the
// other C0 controls and DEL as \xHH, the C1 controls and the Unicode line
// and paragraph separators as \uHHHH. Everything else, a backslash
// included, stays as it is, so that a text without control characters is
// unchanged.
std::string ReportedText(std::string_view text);
