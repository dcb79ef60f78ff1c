#pragma once
// Helpers shared by the engine tests: the common ones (waiting for a
// condition with a deadline, private temporary directories, whole-file
// reads, the UTF-16 message log read as text).
#include "common/Files.h"
#include "common/TempDir.h"
#include "common/WaitUntil.h"
