/*
 * Keeps one process-wide provider that makes images from ids, and builds labels from what it
 * returns. Without a provider the image is null, so the provider must be set before pictures are
 * created.
 */
#include "ui/BitmapTable.h"

#include <QLabel>
#include <QPixmap>

namespace ui {

namespace {

// Used on the user-interface thread only.
BitmapProvider& Provider()
{
    static BitmapProvider provider;
    return provider;
}

} // namespace

void SetBitmapProvider(BitmapProvider provider) { Provider() = std::move(provider); }

QImage LoadBitmap(int id) { return Provider() ? Provider()(id) : QImage(); }

QLabel* CreatePictureStatic(QWidget* parent, int bitmapId)
{
    auto* picture = new QLabel(parent);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setPixmap(QPixmap::fromImage(LoadBitmap(bitmapId)));
    return picture;
}

} // namespace ui
