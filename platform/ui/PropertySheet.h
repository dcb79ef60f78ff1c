#pragma once
// A tabbed options window: pages are dialogs of their own, told when they
// become active, when they are left (and may refuse it), and when the sheet
// closes with OK or Cancel.
#include "ui/Dialog.h"

#include <vector>

class QTabWidget;
class QPushButton;

namespace ui {

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(const QString& title, QWidget* parent = nullptr);
    QString Title() const { return title; }

    // The page is shown; its OnInitDialog ran before the first time.
    virtual bool OnSetActive() { return true; }
    // The page is left; false keeps it in front.
    virtual bool OnKillActive() { return true; }
    // The sheet closes with OK (pages that were shown at least once).
    virtual void OnOK() override {}
    virtual void OnCancel() override {}

protected:
    // Escape and Enter belong to the sheet.
    void keyPressEvent(QKeyEvent* e) override;
    // The sheet initialises a page when it activates it; a tab is shown
    // before the page being left had its say.
    void showEvent(QShowEvent* e) override;

private:
    QString title;
};

class PropertySheet : public Dialog {
public:
    explicit PropertySheet(const QString& caption, QWidget* parent = nullptr);

    void AddPage(PropertyPage* page);
    int GetPageCount() const { return int(pages.size()); }
    PropertyPage* GetPage(int index) const;
    int GetActiveIndex() const;
    bool SetActivePage(int index);
    // OK and Cancel as the buttons do them.
    void PressOK();
    void PressCancel();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Activate(int index);
    void TabChanged(int index);

    QTabWidget* tabs = nullptr;
    std::vector<PropertyPage*> pages;
    std::vector<bool> shown;
    int active = -1;
    bool switching = false;
};

} // namespace ui
