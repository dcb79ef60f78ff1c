// The program's start and end: command line, driver check, adapter scan,
// the worker thread, the main window run modally, and the ordered shutdown.
#include "core/KelvraApp.h"

#include "KelvraDlg.h"
#include "MainWindowBridge.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/settings/ProfileSection.h"
#include "engine/threads/MainWindowHolder.h"
#include "os/DebugOutput.h"
#include "res/StringTable.h"
#include "ui/AppShell.h"
#include "ui/Module.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzResult.h>

#include <QTimer>
#include <QWidget>

#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

constexpr int kMinBufsizeMb = 32;
constexpr int kMaxBufsizeMb = 1024;

// The options of the command line: a flag's entry is "TRUE" until a plain
// word that follows gives it a value. Names are compared exactly.
class CommandLineOptions {
public:
    void ParseParam(const std::string& text, bool isFlag, bool)
    {
        if (isFlag) {
            options[text] = "TRUE";
            pendingOption = text;
        } else if (!pendingOption.empty()) {
            options[pendingOption] = text;
            pendingOption.clear();
        }
    }
    bool Lookup(const std::string& name, std::string& value) const
    {
        const auto it = options.find(name);
        if (it == options.end())
            return false;
        value = it->second;
        return true;
    }

private:
    std::map<std::string, std::string> options;
    std::string pendingOption;
};

// Leading decimal digits; none give 0.
int LeadingNumber(const std::string& text)
{
    long long n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        n = n * 10 + (c - '0');
        if (n > 1'000'000'000)
            break;
    }
    return static_cast<int>(n);
}

void ShowError(const QString& text) { ui::MessageBox(text, QString(), ui::MB_ICONERROR); }

// A picture of the window once it has been shown and laid out (for the
// run script and for documentation).
void SavePictureWhenShown(QWidget& window, const std::string& file)
{
    QTimer::singleShot(1500, &window, [&window, file] {
        if (!window.grab().save(QString::fromStdString(file)))
            os::DebugOutput("kelvra: the window picture could not be saved to " + file + "\n");
    });
}

// Clears the engine's route to the window whatever way start-up leaves.
struct HolderGuard {
    ~HolderGuard() { MainWindowHolder::ClearWindow(); }
};

} // namespace

bool CKelvraApp::InitInstance()
{
    // The 1 ms timer resolution, ActiveX hosting and themes: nothing to do here.
    try {
        // Profile: KELVRA_PROFILE or the user's VEREZE/Brisel+.conf (the store picks it).
        CommandLineOptions commandLine;
        bufferSizeBytes = -1;
        ui::ParseCommandLine(ui::CommandLineWords(), [&](const std::string& text, bool isFlag, bool isLast) {
            commandLine.ParseParam(text, isFlag, isLast);
        });

        if (VzCheckDriverCompatibility() == VOREZ_E_DRIVER_INCOMP)
            throw VzExc(0, "Please install the latest version of the Ruz1uz driver.");

        std::string value;
        if (commandLine.Lookup("bufsize", value)) {
            const int n = LeadingNumber(value);
            if (n >= kMinBufsizeMb && n <= kMaxBufsizeMb)
                bufferSizeBytes = n << 20;
            else
                ShowError(
                    QString::asprintf("Invalid argument for -bufsize option: '%dMB'\nValid range: 32MB - 1024MB", n));
        }
        if (commandLine.Lookup("autostart", value))
            autostart = true;
        // The stored port, the adapter scan, the main window (through which
        // every thread posts to it) and the worker thread.
        EngineLifetime engine;
        std::unique_ptr<CKelvraDlg> dialog;
        std::unique_ptr<MainWindowBridge> bridge;
        HolderGuard holderGuard;
        engine.Start([&] {
            dialog = std::make_unique<CKelvraDlg>();
            ui::SetMainWindow(dialog.get());
            bridge = std::make_unique<MainWindowBridge>(dialog->Port());
            MainWindowHolder::SetWindow(bridge.get());
        });

        try {
            const std::string name = ui::ModuleName();
            if (name.find("DBG12") != std::string::npos) {
                debug1 = true;
                debug2 = true;
            } else if (name.find("DBG1") != std::string::npos) {
                debug1 = true;
            } else if (name.find("DBG2") != std::string::npos) {
                debug2 = true;
            }
            // Words starting with "/" are flags, so the picture's path comes from the environment.
            if (const char* picture = std::getenv("KELVRA_WINDOW_PICTURE"); picture && *picture)
                SavePictureWhenShown(*dialog, picture);
            dialog->DoModal();
        } catch (const VzExc& e) {
            os::DebugOutput(e.message + "\n");
            ShowError(ui::LoadString(30));
        }

        // What the worker had buffered is written before the program ends.
        engine.Shutdown();
        MainWindowHolder::ClearWindow();
        dialog->DestroyWindow();
        ui::SetMainWindow(nullptr);
    } catch (const VzExc& e) {
        os::DebugOutput(e.message + "\n");
        ShowError(QString::fromStdString(e.message));
    }
    ui::SetMainWindow(nullptr);
    return false;
}

int CKelvraApp::ExitInstance() { return 0; }
