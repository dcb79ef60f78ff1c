#pragma once
// Bitmaps loaded by numeric resource id, and the picture statics that show
// them. The program installs the provider that makes its bitmaps.
#include <QImage>

#include <functional>

class QLabel;
class QWidget;

namespace ui {

using BitmapProvider = std::function<QImage(int id)>;

void SetBitmapProvider(BitmapProvider provider);
// The bitmap of id; a null image when none is known.
QImage LoadBitmap(int id);
// A static that shows bitmap id at its own size, placed at the top left of
// the rectangle it is given.
QLabel* CreatePictureStatic(QWidget* parent, int bitmapId);

} // namespace ui
