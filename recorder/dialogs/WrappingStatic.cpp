/*
 * Builds the word-wrapping, top-left aligned labels used for static texts.
 */
#include "WrappingStatic.h"

#include <QLabel>

QWidget* MakeWrappingStatic(const ui::ControlDef& def, QWidget* parent)
{
    if (def.kind != ui::ControlKind::Static)
        return nullptr;
    auto* label = new QLabel(def.text != nullptr ? QString::fromUtf8(def.text) : QString(), parent);
    // Keeps QLabel from taking markup in a text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}
