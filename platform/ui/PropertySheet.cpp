#include "ui/PropertySheet.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {

PropertyPage::PropertyPage(const QString& title, QWidget* parent) : Dialog(parent), title_(title)
{
    setWindowFlags(Qt::Widget);
}

void PropertyPage::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }

void PropertyPage::showEvent(QShowEvent* e) { QDialog::showEvent(e); }

PropertySheet::PropertySheet(const QString& caption, QWidget* parent) : Dialog(parent)
{
    setWindowTitle(caption);
    auto* body = new QVBoxLayout();
    body->setContentsMargins(8, 8, 8, 8);
    tabs_ = new QTabWidget(this);
    body->addWidget(tabs_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    body->addWidget(buttons);
    RootLayout()->addLayout(body);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { PressOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { PressCancel(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { TabChanged(index); });
}

void PropertySheet::AddPage(PropertyPage* page)
{
    pages_.push_back(page);
    shown_.push_back(false);
    switching_ = true;
    tabs_->addTab(page, page->Title());
    switching_ = false;
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? pages_[size_t(index)] : nullptr;
}

int PropertySheet::GetActiveIndex() const { return active_; }

void PropertySheet::OnInitDialog()
{
    if (active_ < 0 && !pages_.empty())
        Activate(tabs_->currentIndex() >= 0 ? tabs_->currentIndex() : 0);
}

void PropertySheet::Activate(int index)
{
    PropertyPage* page = GetPage(index);
    if (page == nullptr)
        return;
    active_ = index;
    switching_ = true;
    tabs_->setCurrentIndex(index);
    switching_ = false;
    if (!shown_[size_t(index)]) {
        shown_[size_t(index)] = true;
        page->InitDialog();
    }
    page->OnSetActive();
}

bool PropertySheet::SetActivePage(int index)
{
    if (GetPage(index) == nullptr)
        return false;
    if (index == active_)
        return true;
    if (PropertyPage* current = GetPage(active_); current != nullptr && !current->OnKillActive())
        return false;
    Activate(index);
    return true;
}

void PropertySheet::TabChanged(int index)
{
    if (switching_ || index == active_)
        return;
    if (PropertyPage* current = GetPage(active_); current != nullptr && !current->OnKillActive()) {
        switching_ = true;
        tabs_->setCurrentIndex(active_);
        switching_ = false;
        return;
    }
    Activate(index);
}

void PropertySheet::PressOK()
{
    if (PropertyPage* current = GetPage(active_); current != nullptr && !current->OnKillActive())
        return;
    for (size_t i = 0; i < pages_.size(); ++i)
        if (shown_[i])
            pages_[i]->OnOK();
    EndDialog(IDOK);
}

void PropertySheet::PressCancel()
{
    for (size_t i = 0; i < pages_.size(); ++i)
        if (shown_[i])
            pages_[i]->OnCancel();
    EndDialog(IDCANCEL);
}

void PropertySheet::OnOK() { PressOK(); }

void PropertySheet::OnCancel() { PressCancel(); }

} // namespace ui
