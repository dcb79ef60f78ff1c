#pragma once
// A main window for the SNMP link's tests: it answers every GET with a fixed
// text (the variable's path in the text) on the posting thread, as the real
// window answers on its own thread, and records everything else it is sent.
#include <mutex>
#include <string>

#include "support/RecordingMainWindow.h"
#include "twsnmp/SnmpProtocol.h"

class CSnmpProcessingThread;

namespace testsupport {

// The response to a request: same record, answered type, status OK, text.
SnmpLinkRecord AnswerWithText(const SnmpLinkRecord& request, const std::string& text);

class AnsweringWindow final : public MainWindowSink {
public:
    explicit AnsweringWindow(CSnmpProcessingThread& thread, std::string answer = "Kelvra answer")
        : thread(thread),
          answer(std::move(answer))
    {
    }
    bool PostMessage(int msg, std::uint64_t wParam, std::uint64_t lParam) override;

    // The text of the last SET the window was asked to store.
    std::string LastSetText() const;

    testsupport::RecordingMainWindow recorded;

private:
    CSnmpProcessingThread& thread;
    const std::string answer;
    mutable std::mutex lock;
    std::string lastSet;
};

} // namespace testsupport
