/*
 * Turns a table of control definitions into child widgets of a dialog. For each row the factory is
 * asked first, and the plain Qt widget of that kind is the fallback. The widget is then placed,
 * limited to digits if asked, registered by id, and finally disabled or hidden. Plain widgets get
 * the dialog as their Qt parent, which deletes them with itself.
 */
#include "ui/DialogTemplate.h"

#include "ui/Dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace ui {

namespace {

QWidget* MakePlain(const ControlDef& d, QWidget* parent)
{
    const QString text = d.text != nullptr ? QString::fromUtf8(d.text) : QString();
    switch (d.kind) {
    case ControlKind::Static: {
        auto* l = new QLabel(text, parent);
        // Without this QLabel guesses the format, and a text containing tags would be drawn as
        // rich text.
        l->setTextFormat(Qt::PlainText);
        return l;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(text, parent);
    case ControlKind::Edit: {
        if (d.flags & CTL_MULTILINE) {
            auto* e = new QPlainTextEdit(text, parent);
            e->setReadOnly(d.flags & CTL_READONLY);
            return e;
        }
        auto* e = new QLineEdit(text, parent);
        e->setReadOnly(d.flags & CTL_READONLY);
        return e;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
        auto* b = new QPushButton(text, parent);
        // Push buttons in a QDialog are auto-default unless told otherwise; a focused one would
        // then take Enter away from the DefaultButton.
        b->setAutoDefault(false);
        b->setDefault(d.kind == ControlKind::DefaultButton);
        return b;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, parent);
    case ControlKind::Radio:
        return new QRadioButton(text, parent);
    case ControlKind::DropList:
        return new QComboBox(parent);
    case ControlKind::ComboEdit: {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        // Otherwise Enter in the edit field would add the typed text to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    }
    case ControlKind::ListBox:
        return new QListWidget(parent);
    case ControlKind::Custom:
        return nullptr;
    }
    return nullptr;
}

} // namespace

void CreateControls(Dialog& dialog, std::span<const ControlDef> controls, const ControlFactory& factory)
{
    for (const ControlDef& d : controls) {
        QWidget* w = factory ? factory(d, &dialog) : nullptr;
        if (w == nullptr)
            w = MakePlain(d, &dialog);
        // A Custom row that the factory did not make ends here, unregistered.
        if (w == nullptr)
            continue;
        w->setGeometry(d.rect);
        if (d.flags & CTL_NUMBER) {
            // Multi-line fields fail this cast, so they get no validator. The pattern also accepts
            // an empty field.
            if (auto* e = qobject_cast<QLineEdit*>(w))
                e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        }
        if (d.id != 0 && d.id != -1)
            dialog.AddControl(d.id, w);
        if (d.flags & CTL_DISABLED)
            w->setEnabled(false);
        if (d.flags & CTL_HIDDEN)
            w->hide();
    }
}

} // namespace ui
