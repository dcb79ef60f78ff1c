#pragma once
// "About KELVRA": the product line, the version, the maker's notices and a
// link to the maker's web site (a click opens it in the default program).
//
// The main window runs it on the stack, from the system menu and Help > About:
//     CAboutDlg dlg(this);
//     dlg.DoModal();
#include "ui/Dialog.h"

class CLabel;
class QLabel;

class CAboutDlg : public ui::Dialog {
public:
    enum : int {
        IDC_NOTICE_CENTRED = 1055,
        IDC_NOTICE = 1056,
        IDC_PRODUCT = 1059,
        IDC_VERSION = 1064,
        IDC_LINK = 1065,
    };

    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;

    CLabel* Link() const { return link; }
    QLabel* Logo() const { return logo; } // the picture of the product logo

protected:
    void OnInitDialog() override;

private:
    CLabel* link = nullptr;
    QLabel* logo = nullptr;
};
