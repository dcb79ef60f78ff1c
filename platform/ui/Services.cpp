/*
 * Routes message boxes, file dialogs, folder choosing, window flashing and link opening through
 * one replaceable Services object. The free functions fetch it with GetServices on each call, so a
 * replacement installed by SetServices takes effect from the next call on. MessageBox adds thread
 * handling: off the application's thread it puts the box in a locked queue and posts
 * ShowPendingBoxes, which empties the queue on that thread. OpenLink checks its target before
 * passing it on, and ConvertFileFilter rewrites filter strings for the Qt file dialogs.
 */
#include "ui/Services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <deque>
#include <mutex>

namespace ui {

namespace {

Services& DefaultServices()
{
    static Services services;
    return services;
}

// Null stands for the default object. Atomic because worker threads read it as well, through
// GetServices.
std::atomic<Services*> g_services{nullptr};

// Boxes asked for by other threads, waiting for the user-interface thread.
struct PendingBox {
    QString text, caption;
    unsigned type;
};
std::mutex g_pendingLock;
std::deque<PendingBox> g_pending;

// Each call empties the whole queue, so a later posted call may find nothing and return. A box
// leaves the queue before it is shown: the modal box runs its own event loop, in which another
// posted call can run and would otherwise show it twice.
void ShowPendingBoxes()
{
    for (;;) {
        PendingBox box;
        {
            // Held only while taking one entry. Showing a box under the lock would block every
            // worker that wants to queue one until the user answers.
            std::lock_guard lock(g_pendingLock);
            if (g_pending.empty())
                return;
            box = std::move(g_pending.front());
            g_pending.pop_front();
        }
        GetServices().MessageBox(nullptr, box.text, box.caption, box.type);
    }
}

bool OnUiThread()
{
    return QCoreApplication::instance() != nullptr &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

int Services::MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type)
{
    QMessageBox box(parent);
    box.setText(text);
    box.setWindowTitle(caption);
    // Icon and buttons are separate bit fields of type, so each is masked out on its own: MB_YESNO
    // | MB_ICONQUESTION picks the question icon here and Yes and No below.
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

QStringList Services::FileDialog(const FileDialogRequest& r)
{
    QFileDialog::Options options;
    // Qt asks before overwriting by default, so the option is needed when the request does not
    // want the question.
    if (!r.overwritePrompt)
        options |= QFileDialog::DontConfirmOverwrite;
    const QString filter = ConvertFileFilter(r.filter);
    if (r.save) {
        QString path = QFileDialog::getSaveFileName(r.parent, r.title, r.initialPath, filter, nullptr, options);
        // An empty path means cancelled. It becomes an empty list, not a list holding one empty
        // string, so callers can test the list alone.
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    if (r.multiSelect)
        return QFileDialog::getOpenFileNames(r.parent, r.title, r.initialPath, filter, nullptr, options);
    QString path = QFileDialog::getOpenFileName(r.parent, r.title, r.initialPath, filter, nullptr, options);
    return path.isEmpty() ? QStringList() : QStringList{path};
}

QString Services::BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(parent, title, startFolder);
}

void Services::FlashWindow(QWidget* window, int count)
{
    // QApplication::alert takes milliseconds, so a count of 3 alerts for 3000 ms. A duration of 0
    // would alert until the window becomes active, hence the test for a positive count.
    if (window != nullptr && count > 0)
        QApplication::alert(window->window(), count * 1000);
}

bool Services::OpenUrl(const QString& target) { return QDesktopServices::openUrl(QUrl(target)); }

Services& GetServices()
{
    // Loaded once, so the pointer tested is the pointer used even if another thread calls
    // SetServices in between.
    Services* s = g_services.load();
    return s != nullptr ? *s : DefaultServices();
}

void SetServices(Services* services) { g_services.store(services); }

int MessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent)
{
    const QString title = caption.isEmpty() ? QCoreApplication::applicationName() : caption;
    if (!OnUiThread()) {
        // The parent is not queued; a box shown this way has none. Without an application object
        // nothing is queued, yet the answer is still IDOK.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            {
                std::lock_guard lock(g_pendingLock);
                g_pending.push_back(PendingBox{text, title, type});
            }
            // The texts travel under the lock, not inside Qt's queued call.
            QMetaObject::invokeMethod(app, &ShowPendingBoxes, Qt::QueuedConnection);
        }
        return IDOK;
    }
    return GetServices().MessageBox(parent, text, title, type);
}

QStringList FileDialog(const FileDialogRequest& request) { return GetServices().FileDialog(request); }

QString BrowseForFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    return GetServices().BrowseForFolder(parent, title, startFolder);
}

void FlashWindow(QWidget* window, int count) { GetServices().FlashWindow(window, count); }

bool IsOpenableLink(const QString& target)
{
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto target carries its address in the path and has no host, so it is tested differently
    // from http and https.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool OpenLink(const QString& target)
{
    if (!IsOpenableLink(target))
        return false;
    return GetServices().OpenUrl(target.trimmed());
}

QString ConvertFileFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes description and pattern in pairs. "Text (*.txt)|*.txt|All (*.*)|*.*||" splits into six
    // parts; the last two are empty and end the loop, giving "Text (*.txt);;All (*)". A part
    // without a partner is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString desc = parts[i].trimmed();
        QString patterns = parts[i + 1].trimmed();
        if (desc.isEmpty() && patterns.isEmpty())
            break;
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // In Qt "*.*" matches only names that contain a dot; "*" matches every file.
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        if (patterns.isEmpty())
            patterns = QStringLiteral("*");
        QString label = desc;
        const int open = label.indexOf(QLatin1Char('('));
        if (open >= 0)
            label = label.left(open).trimmed();
        // A description that is only a parenthesis, such as "(*.txt)", leaves no label, so the
        // patterns serve as one: "*.txt (*.txt)".
        if (label.isEmpty())
            label = patterns;
        out << QStringLiteral("%1 (%2)").arg(label, patterns);
    }
    if (out.isEmpty() && !filter.trimmed().isEmpty()) {
        // A bare pattern such as "*.*".
        QString patterns = filter.trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        out << QStringLiteral("All Files (%1)").arg(patterns);
    }
    return out.join(QLatin1String(";;"));
}

} // namespace ui
