// ui-gallery: shows every control of the program; with --screenshot FILE.png
// it renders the window to that file and exits.
#include "Gallery.h"
#include "ui/Style.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>
#include <cstring>

// Fontconfig keeps a cache it never frees; sanitizer builds should not
// report it when the tests run this tool.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv)
{
    const char* screenshot = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc)
            screenshot = argv[++i];
        else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: ui-gallery [--screenshot FILE.png]\n");
            return 0;
        }
    }
    if (screenshot != nullptr && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KELVRA"));
    ui::ApplyFixedStyle();

    Gallery gallery;
    gallery.show();
    if (screenshot == nullptr)
        return app.exec();

    QCoreApplication::processEvents();
    const QPixmap shot = gallery.grab();
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(screenshot), "PNG")) {
        std::fprintf(stderr, "ui-gallery: cannot write %s\n", screenshot);
        return 1;
    }
    return 0;
}
