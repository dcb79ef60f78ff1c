#pragma once
// The window services that tests replace: message boxes, file dialogs, the
// folder chooser, window flashing and opening links. The default
// implementation shows real Qt windows; a test installs its own so that no
// test ever blocks on a window.
#include <QString>
#include <QStringList>

#include "os/MessageBoxFlags.h"

class QWidget;

namespace ui {

// Buttons and icons of a message box (shared with the engine), and its answers.
using ::MB_ICONERROR;
using ::MB_ICONINFORMATION;
using ::MB_ICONMASK;
using ::MB_ICONQUESTION;
using ::MB_ICONWARNING;
using ::MB_OK;
using ::MB_OKCANCEL;
using ::MB_TYPEMASK;
using ::MB_YESNO;
using ::MB_YESNOCANCEL;
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct FileDialogRequest {
    bool save = false;
    bool multiSelect = false;
    QString title;
    QString filter;      // as the program writes it: "Text (*.txt)|*.txt|All (*.*)|*.*||"
    QString initialPath; // folder, or folder and file name
    bool overwritePrompt = false;
    bool pathMustExist = false;
    QWidget* parent = nullptr;
};

class Services {
public:
    virtual ~Services() = default;
    // Returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type);
    // The chosen paths; empty when the user cancelled.
    virtual QStringList FileDialog(const FileDialogRequest& request);
    // The chosen folder; empty when the user cancelled.
    virtual QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder);
    virtual void FlashWindow(QWidget* window, int count);
    // Opens a target that IsOpenableLink accepted.
    virtual bool OpenUrl(const QString& target);
};

// The services in use; never null.
Services& GetServices();
// Installs replacement services (not owned); nullptr restores the defaults.
void SetServices(Services* services);

// A message box with the application's name as default caption. On a thread
// other than the user-interface thread the box is handed to that thread and
// not waited for (a worker that waited could deadlock against the window's
// sends); the answer is then IDOK.
int MessageBox(const QString& text, const QString& caption = QString(), unsigned type = MB_OK,
               QWidget* parent = nullptr);
QStringList FileDialog(const FileDialogRequest& request);
QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder);
void FlashWindow(QWidget* window, int count);
// Opens http, https and mailto targets only; anything else is refused.
bool OpenLink(const QString& target);
bool IsOpenableLink(const QString& target);

// Translates "desc|*.a;*.b|desc2|*.c||" into Qt's "desc (*.a *.b);;desc2 (*.c)".
// Patterns named in a description's own parentheses give way to the pattern
// field; a bare pattern such as "*.*" becomes "All Files (*)".
QString ConvertFileFilter(const QString& filter);

} // namespace ui
