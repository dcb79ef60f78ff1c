#pragma once
// The way every thread reaches the main dialog: window messages posted
// through a small interface that the application implements (the engine
// knows nothing of the toolkit) and tests fake.
#include <cstdint>
#include <string_view>

#include "os/MessageBoxFlags.h" // the flags of MessageBoxRequest

// Implemented by the main dialog's window. PostMessage queues the message
// for the user-interface thread and returns at once; it returns true only
// when it took the message (and with it the message's heap payloads).
class MainWindowSink {
public:
    virtual ~MainWindowSink() = default;
    virtual bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) = 0;
};

class MainWindowHolder {
public:
    // Stores the main dialog's window; nullptr (or ClearWindow) when the
    // window is destroyed. Waits for a post in progress to finish, so the
    // window is never used after it has been cleared.
    static void SetWindow(MainWindowSink* window);
    static void ClearWindow() { SetWindow(nullptr); }
    static MainWindowSink* GetWindow();

    // Nonzero when the message was posted. Without a window nothing is
    // posted, 0 is returned and the message's heap payloads are freed.
    static int Post(int msg, std::uint64_t wParam, std::uint64_t lParam);

    // Asks the user-interface thread to show a message box and returns at
    // once (a worker-side thread never waits for a window). The text also
    // goes to the message log, as an alarm for an error icon, a warning for
    // a warning icon and as information otherwise, unless alsoToLog is
    // false (for callers that log the text themselves).
    static int PostMessageBox(std::string_view text, std::string_view caption, unsigned flags, bool alsoToLog = true);
};
