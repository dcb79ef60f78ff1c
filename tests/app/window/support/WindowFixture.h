#pragma once
// The main window as the program builds it, on the real engine: a private
// profile, the simulated adapters scanned, the worker with its threads, the
// window's message port behind the engine's main-window holder. Message
// boxes are recorded instead of shown.
#include "support/QtTestApp.h"

#include "KelvraDlg.h"
#include "MainWindowBridge.h"
#include "ProgramSnmpLink.h"
#include "support/WindowInside.h"
#include "common/TempDir.h"
#include "engine/lifetime/EngineLifetime.h"
#include "ui/Services.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class RecordedBoxes : public ui::Services {
public:
    int MessageBox(QWidget*, const QString& text, const QString&, unsigned) override
    {
        texts.push_back(text);
        return ui::IDOK;
    }
    void FlashWindow(QWidget*, int count) override { flashes.push_back(count); }
    // File dialogs answer from the queue, then as cancelled.
    QStringList FileDialog(const ui::FileDialogRequest& request) override
    {
        fileRequests.push_back(request);
        if (fileAnswers.empty())
            return {};
        QStringList answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    std::vector<QString> texts;
    std::vector<int> flashes; // the count of each flash
    std::deque<QStringList> fileAnswers;
    std::vector<ui::FileDialogRequest> fileRequests;
};

class WindowFixture : public testsupport::QtTest {
protected:
    // The profile's port section for the first ASI port of the built-in set.
    static constexpr const char* kPortSection = "4702145000_01";

    void SetUp() override;
    void TearDown() override;

    // The port the window selects at start.
    virtual std::string PortKey() const { return kPortSection; }
    // Lines added to the port's section before the window starts.
    virtual std::string PortSectionLines() const { return {}; }
    // The adapters the window finds, as a description; empty for the built-in set.
    virtual std::string AdapterDescription() const { return {}; }
    // The whole profile the window starts with: the selected port, its
    // record file, then PortSectionLines().
    virtual std::string ProfileText() const;
    // Waits, handling events, until pred holds.
    bool Until(const std::function<bool()>& pred, int timeoutMs = kPatienceMs);
    // Posts as a thread does and waits until the window handled it.
    void PostAndHandle(int msg, std::uint64_t wParam = 0, std::uint64_t lParam = 0);
    QString StatusText() const;
    // What the window keeps behind its controls.
    WindowInside Inside() const { return WindowInside(*dlg); }
    // A new window on the same profile and engine (the engine's settings
    // store stays), started as the program starts its window.
    void RestartWindow();
    // Chooses the port of this key in the adapter list, as the operator does.
    bool SelectPort(const std::string& key);
    std::string RecordFile() const { return dir.file("rec"); }

    // How often the window itself reported this text at this level.
    int Reported(LogLevel level, const std::string& text) const;

    // The main window, installed behind the engine's main-window holder.
    void BuildWindow();
    // Set before SetUp: the window's own reports also go where the program
    // sends them (the message log, the status bar).
    bool reportsReachTheProgram = false;
    // The window's clock when set before SetUp (a derived fixture's constructor).
    const os::Clock* windowClock = nullptr;
    testsupport::TempDir dir{"kelvra-window"};
    std::vector<std::pair<LogLevel, std::string>> reports; // the window's own, on its thread
    RecordedBoxes boxes;
    std::unique_ptr<CKelvraDlg> dlg;
    std::unique_ptr<MainWindowBridge> bridge;
    // As the program runs it, with the SNMP link (idle while remote control is off).
    EngineLifetime engine{ProgramEngineCollaborators()};
};

} // namespace testsupport
