/*
 * Gives each test the main window on a running engine and takes both down again. SetUp prepares
 * what the program reads, the profile, the box services and the adapters, before starting the
 * engine; the start callback builds the dialog and puts a bridge to its message port into
 * MainWindowHolder. Posts through that holder are handled on the test's own thread, so the waiting
 * helpers run events until the result is there. RestartWindow repeats the window's part alone and
 * leaves the engine running.
 */
#include "support/WindowFixture.h"

#include "KelvraDlgIds.h"
#include "controls/ProgramResources.h"
#include "core/KelvraApp.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/threads/MainWindowHolder.h"
#include "engine/threads/ReportMessage.h"

#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzSim.h>

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>

namespace testsupport {

void WindowFixture::SetUp()
{
    const std::string profile = dir.file("profile.conf");
    // The temporary stream is closed at the end of this statement, so the whole profile is on disk
    // before the program reads it.
    std::ofstream(profile) << ProfileText();
    ::setenv("KELVRA_PROFILE", profile.c_str(), 1);
    ::unsetenv("VOREZ_SIM_CONFIG");
    // The automatic buffer takes a quarter of the memory, every page touched:
    // tests running side by side would exhaust the machine.
    GetKelvraApp().bufferSizeBytes = 32 << 20;
    ui::SetServices(&boxes);
    InstallProgramResources();
    if (const std::string description = AdapterDescription(); !description.empty()) {
        std::string error;
        ASSERT_TRUE(vzsim::LoadConfigText(description, &error, "described set")) << error;
    }

    // BuildWindow must have run by the time Start returns, because the next line already uses dlg.
    engine.Start([this] { BuildWindow(); });
    dlg->InitDialog();
    dlg->show();
}

void WindowFixture::BuildWindow()
{
    CKelvraDlg::Collaborators c;
    c.clock = windowClock;
    c.reporter = [this](LogLevel level, std::string_view text, bool toStatusBar, bool toLog) {
        reports.emplace_back(level, std::string(text));
        if (reportsReachTheProgram)
            ReportMessage(level, text, toStatusBar, toLog);
    };
    dlg = std::make_unique<CKelvraDlg>(std::move(c));
    bridge = std::make_unique<MainWindowBridge>(dlg->Port());
    MainWindowHolder::SetWindow(bridge.get());
}

void WindowFixture::RestartWindow()
{
    // The holder lets go of the bridge before the bridge is destroyed, and the bridge goes before
    // the dialog whose port it was made from.
    MainWindowHolder::ClearWindow();
    bridge.reset();
    dlg->DestroyWindow();
    dlg.reset();
    BuildWindow();
    dlg->InitDialog();
    dlg->show();
}

std::string WindowFixture::ProfileText() const
{
    return "# Kelvra profile\n[SelectedDevice]\nDevice Index=s:" + PortKey() + "\n[" + PortKey() +
           "]\nRecord File=s:" + RecordFile() + "\n" + PortSectionLines();
}

void WindowFixture::TearDown()
{
    // The engine stops while the window is still installed, so whatever its threads post while
    // ending still finds the holder filled.
    engine.Shutdown();
    MainWindowHolder::ClearWindow();
    if (dlg)
        dlg->DestroyWindow();
    dlg.reset();
    ui::SetServices(nullptr);
    if (!AdapterDescription().empty())
        vzsim::Reset(false);
}

bool WindowFixture::Until(const std::function<bool()>& pred, int timeoutMs)
{
    return testsupport::WaitHandlingEvents(pred, timeoutMs);
}

void WindowFixture::PostAndHandle(int msg, std::uint64_t wParam, std::uint64_t lParam)
{
    // Pending() reaching zero shows the port is empty; the extra processEvents afterwards handles
    // events that the message's handler queued itself.
    ASSERT_EQ(MainWindowHolder::Post(msg, wParam, lParam), 1);
    ASSERT_TRUE(Until([&] { return dlg->Port()->Pending() == 0; }));
    QCoreApplication::processEvents();
}

QString WindowFixture::StatusText() const { return Inside().statusBar->GetMessageText(); }

bool WindowFixture::SelectPort(const std::string& key)
{
    AdapterManager& manager = AdapterManager::GetInstance();
    // The manager's port index is also used as the line in the adapter list, so the two must keep
    // the same order.
    for (int line = 0; line < manager.GetInputPortCount(); ++line) {
        VzHwFuncDesc d{};
        if (manager.GetInputPort(line, d) && AdapterManager::PortKey(d) == key) {
            dlg->ComboSetCurSel(IDC_ADAPTER, line);
            return dlg->ChangeAdapter(line);
        }
    }
    ADD_FAILURE() << "no port " << key;
    return false;
}

int WindowFixture::Reported(LogLevel level, const std::string& text) const
{
    int n = 0;
    for (const auto& [l, t] : reports)
        n += l == level && t == text ? 1 : 0;
    return n;
}

} // namespace testsupport
