#pragma once
// Helpers shared by the engine tests: the common ones (waiting for a
// condition with a deadline, private temporary directories, whole-file
// reads) and the expected bytes of the engine's UTF-16 logs.
#include <string>

#include "common/Files.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"

namespace testsupport {

// UTF-16LE bytes of an ASCII/UTF-8 text (for expected log contents).
std::string Utf16le(const std::u16string& text);

} // namespace testsupport
