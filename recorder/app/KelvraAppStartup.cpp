// The program's start and end: command line, driver check, adapter scan,
// the worker thread, the main window run modally, and the ordered shutdown.
#include "KelvraAppStartup.h"

#include "KelvraDlg.h"
#include "MainWindowBridge.h"
#include "ProgramSnmpLink.h"
#include "window_logic/CommandLine.h"
#include "engine/adapters/AdapterManager.h"
#include "engine/lifetime/EngineLifetime.h"
#include "engine/profile/ProfileSection.h"
#include "engine/recording/FileWritingThread.h"
#include "engine/recording/WorkerThread.h"
#include "engine/settings/SettingsStore.h"
#include "engine/threads/LoggingThread.h"
#include "engine/threads/MainWindowHolder.h"
#include "os/DebugOutput.h"
#include "res/StringTable.h"
#include "snmp_link/SnmpProcessingThread.h"
#include "ui/AppShell.h"
#include "ui/Module.h"
#include "ui/Services.h"
#include "ui/StringTable.h"

#include <vorez/VzHwFuncDesc.h>
#include <vorez/VzResult.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

void ShowError(const QString& text) { ui::MessageBox(text, QString(), ui::MB_ICONERROR); }

// A picture of the window once it has been shown and laid out (for the
// run script and for documentation).
void SavePictureWhenShown(QWidget& window, const std::string& file)
{
    QTimer::singleShot(1500, &window, [&window, file] {
        // Whole or not at all: whoever waits for the picture never reads half of it.
        QSaveFile out(QString::fromStdString(file));
        const QByteArray format = QFileInfo(out.fileName()).suffix().toLatin1();
        if (!out.open(QIODevice::WriteOnly) || !window.grab().save(&out, format.isEmpty() ? "PNG" : format.data()) ||
            !out.commit())
            os::DebugOutput("kelvra: the window picture could not be saved to " + file + "\n");
    });
}

// Clears the engine's route to the window whatever way start-up leaves.
struct HolderGuard {
    ~HolderGuard() { MainWindowHolder::ClearWindow(); }
};

} // namespace

bool InitInstance(CKelvraApp& app)
{
    // The 1 ms timer resolution, ActiveX hosting and themes: nothing to do here.
    try {
        // Profile: KELVRA_PROFILE or the user's VEREZE/Brisel+.conf (the store picks it).
        CKelvraCommandLineInfo commandLine;
        app.bufferSizeBytes = -1;
        ui::ParseCommandLine(ui::CommandLineWords(), [&](const std::string& text, bool isFlag, bool isLast) {
            commandLine.ParseParam(text.c_str(), isFlag, isLast);
        });

        if (VzCheckDriverCompatibility() == VOREZ_E_DRIVER_INCOMP)
            throw VzExc(0, "Please install the latest version of the Ruz1uz driver.");

        const StartOptions start = ReadStartOptions(commandLine);
        if (start.bufsizeError)
            ShowError(QString::fromStdString(*start.bufsizeError));
        app.bufferSizeBytes = start.bufferSizeBytes;
        if (start.autostart)
            app.autostart = true;

        // The stored port, the adapter scan, the main window (through which
        // every thread posts to it) and the worker thread with the SNMP link.
        EngineLifetime::Collaborators engineParts = ProgramEngineCollaborators();
        engineParts.app = &app;
        engineParts.adapterManager = &AdapterManager::GetInstance();
        engineParts.worker = &CWorkerThread::GetInstance();
        CKelvraDlg::Collaborators windowParts;
        windowParts.app = &app;
        windowParts.store = &GetSettingsStore();
        windowParts.adapters = engineParts.adapterManager;
        windowParts.worker = engineParts.worker;
        windowParts.writer = &CFileWritingThread::GetInstance();
        windowParts.logger = &CLoggingThread::GetInstance();
        windowParts.snmpThread = &CSnmpProcessingThread::GetInstance();
        EngineLifetime engine(engineParts);
        std::unique_ptr<CKelvraDlg> dialog;
        std::unique_ptr<MainWindowBridge> bridge;
        HolderGuard holderGuard;
        engine.Start([&] {
            dialog = std::make_unique<CKelvraDlg>(std::move(windowParts));
            ui::SetMainWindow(dialog.get());
            bridge = std::make_unique<MainWindowBridge>(dialog->Port());
            MainWindowHolder::SetWindow(bridge.get());
        });

        try {
            const DebugSwitches debug = DebugSwitchesFromName(ui::ModuleName());
            if (debug.debug1)
                app.debug1 = true;
            if (debug.debug2)
                app.debug2 = true;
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

int ExitInstance(CKelvraApp&) { return 0; }
