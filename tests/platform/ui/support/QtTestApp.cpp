#include "QtTestApp.h"

#include "common/TempDir.h"
#include "ui/Style.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <memory>
#include <vector>

// Fontconfig keeps a cache it never frees; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace testsupport {

QApplication& EnsureApp()
{
    static int argc = 1;
    static char name[] = "kelvra-test";
    static char* argv[] = {name, nullptr};
    // Kept for the whole run; Qt does not like being torn down at exit.
    static QApplication* app = [] {
        // Windows never reach a screen in tests.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("KELVRA"));
        ui::ApplyFixedStyle();
        return a;
    }();
    return *app;
}

bool WaitHandlingEvents(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
        QThread::yieldCurrentThread();
    }
    return true;
}

void TypeKeys(const char* keys)
{
    for (const char* k = keys; *k != '\0'; ++k) {
        QWidget* target = QApplication::focusWidget();
        switch (*k) {
        case '\t':
            QTest::keyClick(target, Qt::Key_Tab);
            break;
        case '\b':
            QTest::keyClick(target, Qt::Key_Backspace);
            break;
        case '\x7f':
            QTest::keyClick(target, Qt::Key_Delete);
            break;
        default:
            QTest::keyClick(target, *k);
        }
    }
}

QString MakeTempDir()
{
    static std::vector<std::unique_ptr<testsupport::TempDir>> dirs; // removed at exit
    dirs.push_back(std::make_unique<testsupport::TempDir>("kelvra-ui"));
    return QString::fromStdString(dirs.back()->path());
}

} // namespace testsupport
