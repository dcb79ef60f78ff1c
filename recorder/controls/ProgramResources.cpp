/*
 * Draws the program's icons and bitmaps in code and registers the functions that supply them with
 * the window layer. InstallProgramResources only stores the providers; a picture is drawn when its
 * id is asked for. ProgramIcon maps an id to a shape and a colour, and ProgramBitmap handles two
 * ids itself and leaves the rest to MakeLedBitmap. The icon helpers share a 32 x 32 canvas, so
 * their coordinates are fixed pixels on it.
 */
#include "controls/ProgramResources.h"

#include "controls/LedBitmaps.h"
#include "ui/BitmapTable.h"
#include "ui/IconTable.h"
#include "ui/StringTable.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "res/StringTable.h"

namespace {

QPixmap Canvas()
{
    QPixmap pm(32, 32);
    // A new pixmap has undefined contents, so it must be cleared before the shapes are drawn.
    pm.fill(Qt::transparent);
    return pm;
}

// The pen is centred on the outline: a 2 pixel rim around a 22 pixel circle covers 24 pixels, from
// 4 to 28.
QIcon Disc(QColor fill, QColor rim)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(rim, 2));
    p.setBrush(fill);
    p.drawEllipse(QRectF(5, 5, 22, 22));
    return QIcon(pm);
}

QIcon Letter(QColor fill, const QString& letter, bool round)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (round)
        p.drawEllipse(QRectF(3, 3, 26, 26));
    else
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 5, 5);
    QFont f(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the letter in proportion to the canvas whatever the screen's
    // resolution.
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, letter);
    return QIcon(pm);
}

QIcon Folder()
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 110, 0), 1.5));
    p.setBrush(QColor(250, 205, 70));
    p.drawRect(QRectF(4, 11, 24, 15));
    // The tab ends at 12, one pixel below the body's top edge at 11, so the two outlines join.
    p.drawRect(QRectF(4, 8, 10, 4));
    return QIcon(pm);
}

// Drawn without antialiasing, unlike the round shapes, since its edges are all horizontal or
// vertical.
QIcon Square(QColor fill)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(fill);
    p.drawRect(QRectF(7, 7, 18, 18));
    return QIcon(pm);
}

QIcon Floppy()
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setPen(QPen(QColor(20, 40, 90), 1.5));
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(5, 5, 22, 22));
    // Later rectangles cover earlier ones, so the body has to be drawn before the white and grey
    // panels on it.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 5, 14, 8));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(9, 17, 14, 10));
    return QIcon(pm);
}

QIcon Clock(QColor face)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(face);
    p.drawEllipse(QRectF(4, 4, 24, 24));
    // The hands start at the centre and show three o'clock: the long one goes 8 pixels up, the
    // short one 6 to the right.
    p.drawLine(QPointF(16, 16), QPointF(16, 8));
    p.drawLine(QPointF(16, 16), QPointF(22, 16));
    return QIcon(pm);
}

QIcon Network(QColor colour)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.5));
    p.setBrush(colour);
    p.drawLine(QPointF(16, 9), QPointF(7, 24));
    p.drawLine(QPointF(16, 9), QPointF(25, 24));
    p.drawLine(QPointF(7, 24), QPointF(25, 24));
    // The dots come after the lines so that they cover the line ends.
    for (QPointF c : {QPointF(16, 8), QPointF(7, 24), QPointF(25, 24)})
        p.drawEllipse(c, 3.5, 3.5);
    return QIcon(pm);
}

QIcon Funnel(QColor colour)
{
    QPixmap pm = Canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 30, 30), 1.5));
    p.setBrush(colour);
    QPainterPath path;
    path.moveTo(4, 6);
    path.lineTo(28, 6);
    path.lineTo(19, 17);
    path.lineTo(19, 27);
    path.lineTo(13, 24);
    path.lineTo(13, 17);
    // Closing the path adds the left slope from (13, 17) back to (4, 6).
    path.closeSubpath();
    p.drawPath(path);
    return QIcon(pm);
}

// Icons that show a state share one shape and differ only in colour, so a new state needs just an
// id and a colour here. An unknown id gives a null icon.
QIcon ProgramIcon(int id)
{
    switch (id) {
    case IDI_MAINFRAME:
        return Letter(QColor(20, 70, 160), QStringLiteral("K"), false);
    case IDI_ADAPTER_INFO:
        return Letter(QColor(40, 110, 200), QStringLiteral("i"), true);
    case IDI_SET_FILE:
        return Folder();
    case IDI_RECORD:
        return Disc(QColor(220, 20, 20), QColor(120, 0, 0));
    case IDI_STOP:
        return Square(QColor(60, 60, 60));
    case IDI_SAVE_LIST:
        return Floppy();
    case IDI_SCHEDULE_ON:
        return Clock(QColor(110, 220, 110));
    case IDI_SCHEDULE_OFF:
        return Clock(QColor(200, 200, 200));
    case IDI_SNMP_OFF:
        return Network(QColor(150, 150, 150));
    case IDI_SNMP_CONNECTED:
        return Network(QColor(0, 170, 0));
    case IDI_SNMP_WAITING:
        return Network(QColor(235, 140, 0));
    case IDI_PID_ON:
        return Funnel(QColor(40, 200, 40));
    case IDI_PID_ON_DIM:
        return Funnel(QColor(20, 100, 20));
    case IDI_PID_OFF:
        return Funnel(QColor(190, 190, 190));
    default:
        return QIcon();
    }
}

// The About box's band with the product name.
QImage ProductLogo()
{
    QImage image(328, 68, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient band(0, 0, image.width(), 0);
    band.setColorAt(0, QColor(0, 32, 96));
    band.setColorAt(1, QColor(0, 112, 192));
    // The gradient covers the whole image, which matters because a new QImage is not initialised.
    p.fillRect(image.rect(), band);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // Half the image height, so 34 pixels for the 68 pixel band.
    font.setPixelSize(image.height() / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("KELVRA"));
    return image;
}

// Ids not handled here go to MakeLedBitmap, which returns a null image for those it does not know.
// A new bitmap id must therefore differ from the LED ids as well.
QImage ProgramBitmap(int id)
{
    switch (id) {
    case IDB_PRODUCT_LOGO:
        return ProductLogo();
    case IDB_ADAPTER_INFO:
        return ProgramIcon(IDI_ADAPTER_INFO).pixmap(32, 32).toImage();
    default:
        return MakeLedBitmap(id);
    }
}

} // namespace

// Order among the three calls does not matter to the functions passed in, as none of them runs a
// lookup while being registered here.
void InstallProgramResources()
{
    ui::SetStringProvider([](unsigned id) { return LoadResString(id); });
    ui::SetIconProvider(ProgramIcon);
    ui::SetBitmapProvider(ProgramBitmap);
}
