#pragma once
// One QApplication for a whole test program, built on first use with the
// program's fixed style.
#include <QApplication>

#include <gtest/gtest.h>

#include "common/WaitUntil.h"

#include <functional>

namespace testsupport {

QApplication& EnsureApp();
// Milliseconds a test waits for what must come.
inline constexpr int kPatienceMs = static_cast<int>(std::chrono::milliseconds(kPatience).count());
// Processes events until pred holds or timeoutMs passed; returns pred().
bool WaitHandlingEvents(const std::function<bool()>& pred, int timeoutMs = kPatienceMs);
// Each character as its key, into whichever widget has the focus then;
// "\t" is Tab, "\b" Backspace and "\x7f" Delete.
void TypeKeys(const char* keys);
// A fresh private directory (mkdtemp), removed at exit.
QString MakeTempDir();

// A fixture base whose members may be widgets: the application comes first.
class QtTest : public ::testing::Test {
protected:
    QtTest() { EnsureApp(); }
};

} // namespace testsupport
