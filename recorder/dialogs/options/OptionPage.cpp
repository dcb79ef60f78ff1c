/*
 * Creates a page's controls from a table and moves values between controls and page: they are
 * shown on activation, and on leaving the edits are taken first and the values shown again.
 */
#include "dialogs/options/OptionPage.h"

#include "controls/VzEdit.h"

#include <QSize>

namespace {

constexpr QSize kPageSize(600, 320);

QWidget* MakeControl(const ui::ControlDef& d, QWidget* parent)
{
    if (d.kind != ui::ControlKind::Edit)
        return nullptr;
    auto* e = new VzEdit(parent);
    if (d.text != nullptr)
        e->setText(QString::fromUtf8(d.text));
    return e;
}

} // namespace

OptionPage::OptionPage(const char* caption, std::span<const ui::ControlDef> controls)
    : ui::PropertyPage(QString::fromUtf8(caption))
{
    ui::CreateControls(*this, controls, MakeControl);
    setMinimumSize(kPageSize);
}

OptionPage::~OptionPage() { DestroyWindow(); }

VzEdit* OptionPage::Edit(int id) const { return Item<VzEdit>(id); }

bool OptionPage::OnSetActive()
{
    ShowValues();
    return true;
}

bool OptionPage::OnKillActive()
{
    // Taking comes before showing, as the other order would overwrite freshly typed text. A
    // refusal returns before the refill.
    if (!TakeEdits())
        return false;
    ShowValues();
    return true;
}

void OptionPage::EnableEdit(int id, bool enable)
{
    if (VzEdit* e = Edit(id))
        e->Enable(enable);
}
