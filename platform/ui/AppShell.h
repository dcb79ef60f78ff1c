#pragma once
// The application shell: main() hands the program's start and end to it.
// It builds the Qt application, runs the start-up (which runs the main
// window modally and answers whether the framework should keep running),
// then the end, as the original framework ran InitInstance and ExitInstance.
// SIGTERM, SIGINT and SIGHUP close the main window as its close box does.
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

struct AppEntry {
    std::function<bool()> initInstance; // false: end at once
    std::function<int()> exitInstance;  // the process's exit status
};

// Builds the QApplication (with the program's name) and runs the entry.
int RunApplication(int argc, char** argv, const AppEntry& entry);

// The command-line words after the program's name.
const std::vector<std::string>& CommandLineWords();
void SetCommandLineWords(std::vector<std::string> words);

// Walks the words as the original framework did: a word that begins with
// "-" or "/" is a flag and reaches the callback without that character.
using ParamCallback = std::function<void(const std::string& text, bool isFlag, bool isLast)>;
void ParseCommandLine(const std::vector<std::string>& words, const ParamCallback& callback);

// The window that a termination signal closes (nullptr: none).
void SetMainWindow(QWidget* window);
QWidget* GetMainWindow();

// Routes SIGTERM, SIGINT and SIGHUP to the user-interface thread, where they close
// the modal boxes above the main window and then the main window itself.
// Needs a QApplication. Returns false when the route could not be made.
bool RouteTerminationSignals();
// Closes as a signal does (for the route and for tests).
void CloseMainWindowAsSignalled();

} // namespace ui
