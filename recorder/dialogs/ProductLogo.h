#pragma once
// The product logo of the About box, drawn at the size asked for.
#include <QPixmap>

QPixmap ProductLogo(const QSize& size);
