/*
 * Runs the program's entry around the Qt event loop and turns termination signals into an ordinary
 * close of the main window. The signal handler writes a byte to a pipe; a notifier on the
 * user-interface thread reads it and does the closing. The QApplication must exist before the
 * signals are routed.
 */
#include "ui/AppShell.h"

#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

std::vector<std::string>& Words()
{
    static std::vector<std::string> words;
    return words;
}

QPointer<QWidget>& MainWindow()
{
    // Turns null when the window is deleted, so a late signal finds no dead pointer.
    static QPointer<QWidget> window;
    return window;
}

int signalPipe[2] = {-1, -1};

extern "C" void OnTerminationSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

const std::vector<std::string>& CommandLineWords() { return Words(); }

void SetCommandLineWords(std::vector<std::string> words) { Words() = std::move(words); }

// The words "/p" and "a" give ("p", true, false), then ("a", false, true); a lone "-" gives an
// empty flag.
void ParseCommandLine(const std::vector<std::string>& words, const ParamCallback& callback)
{
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        const bool isFlag = !w.empty() && (w[0] == '-' || w[0] == '/');
        callback(isFlag ? w.substr(1) : w, isFlag, i + 1 == words.size());
    }
}

void SetMainWindow(QWidget* window) { MainWindow() = window; }

QWidget* GetMainWindow() { return MainWindow().data(); }

void CloseMainWindowAsSignalled()
{
    QWidget* main = GetMainWindow();
    // A box above the window would hold the close back; it goes first.
    for (int guard = 0; guard < 16; ++guard) {
        // Asked afresh each round, as boxes can be stacked; the limit ends the loop when a box
        // refuses to close.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == main)
            break;
        modal->close();
    }
    if (main != nullptr)
        main->close();
}

bool RouteTerminationSignals()
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char buffer[16];
        // The pipe does not block, so this empties it and stops; signals that pile up make one
        // close.
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        CloseMainWindowAsSignalled();
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // SIGHUP too: a closed terminal ends the program as a close box does.
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0 &&
           ::sigaction(SIGHUP, &action, nullptr) == 0;
}

int RunApplication(int argc, char** argv, const AppEntry& entry)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KELVRA"));
    std::vector<std::string> words;
    // Read after QApplication has taken its own options out of argv.
    for (int i = 1; i < argc; ++i)
        words.emplace_back(argv[i]);
    SetCommandLineWords(std::move(words));
    RouteTerminationSignals();
    if (entry.initInstance && entry.initInstance())
        application.exec();
    return entry.exitInstance ? entry.exitInstance() : 0;
}

} // namespace ui
