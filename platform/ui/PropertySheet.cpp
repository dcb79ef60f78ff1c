/*
 * Runs a tabbed window whose pages are dialogs embedded as child widgets. A tab click or
 * SetActivePage first asks the current page's OnKillActive, then goes through Activate, which
 * initialises a page on its first visit and calls OnSetActive. The shown flags run parallel to
 * pages, and only pages marked there hear of OK or Cancel. While switching is set, TabChanged
 * ignores tab changes made by the sheet itself.
 */
#include "ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {

PropertyPage::PropertyPage(const QString& title, QWidget* parent) : Dialog(parent), title(title)
{
    // A dialog is a separate window by default; this makes it an ordinary child that can sit in a
    // tab.
    setWindowFlags(Qt::Widget);
}

// Skips QDialog's handling, which would close the page on Escape; the key passes on to the parent
// instead.
void PropertyPage::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }

void PropertyPage::showEvent(QShowEvent* e) { QDialog::showEvent(e); }

PropertySheet::PropertySheet(const QString& caption, QWidget* parent) : Dialog(parent)
{
    setWindowTitle(caption);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(8, 8, 8, 8);
    // Set here: the dialog's own layout has none, and the buttons would sit
    // on the pages' frame.
    body->setSpacing(8);
    tabs = new QTabWidget(this);
    body->addWidget(tabs, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    body->addWidget(buttons);
    RootLayout()->addLayout(body);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { PressCancel(); });
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
}

void PropertySheet::AddPage(PropertyPage* page)
{
    pages.push_back(page);
    shown.push_back(false);
    // Adding the first tab makes it current and emits currentChanged, which would activate the
    // page before the sheet's OnInitDialog.
    switching = true;
    tabs->addTab(page, page->Title());
    switching = false;
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    // An active of -1 also ends here as nullptr, so callers need no check of their own before the
    // first activation.
    return index >= 0 && index < GetPageCount() ? pages[size_t(index)] : nullptr;
}

int PropertySheet::GetActiveIndex() const { return active; }

void PropertySheet::OnInitDialog()
{
    if (active < 0 && !pages.empty())
        Activate(tabs->currentIndex() >= 0 ? tabs->currentIndex() : 0);
}

void PropertySheet::Activate(int index)
{
    PropertyPage* page = GetPage(index);
    if (page == nullptr)
        return;
    active = index;
    switching = true;
    tabs->setCurrentIndex(index);
    switching = false;
    if (!shown[size_t(index)]) {
        // Marked before the call, so activating this page again from within InitDialog does not
        // enter it twice.
        shown[size_t(index)] = true;
        page->InitDialog();
    }
    page->OnSetActive();
}

bool PropertySheet::SetActivePage(int index)
{
    if (GetPage(index) == nullptr)
        return false;
    if (index == active)
        return true;
    if (PropertyPage* current = GetPage(active); current != nullptr && !current->OnKillActive())
        return false;
    Activate(index);
    return true;
}

void PropertySheet::TabChanged(int index)
{
    if (switching || index == active)
        return;
    // Qt has already switched the tab when this runs, so a refusal has to move it back. With page
    // 0 active and tab 2 clicked, a false from page 0 sets the tab to 0 again and active never
    // changes.
    if (PropertyPage* current = GetPage(active); current != nullptr && !current->OnKillActive()) {
        switching = true;
        tabs->setCurrentIndex(active);
        switching = false;
        return;
    }
    Activate(index);
}

void PropertySheet::PressOK()
{
    // The current page can refuse here and keep the sheet open, before any page has received OnOK.
    if (PropertyPage* current = GetPage(active); current != nullptr && !current->OnKillActive())
        return;
    for (size_t i = 0; i < pages.size(); ++i)
        if (shown[i])
            pages[i]->OnOK();
    EndDialog(IDOK);
}

// OnKillActive is not asked, so a page cannot hold up a cancel.
void PropertySheet::PressCancel()
{
    for (size_t i = 0; i < pages.size(); ++i)
        if (shown[i])
            pages[i]->OnCancel();
    EndDialog(IDCANCEL);
}

// The inherited version would end the dialog without telling the pages.
void PropertySheet::OnOK() { PressOK(); }

void PropertySheet::OnCancel() { PressCancel(); }

} // namespace ui
