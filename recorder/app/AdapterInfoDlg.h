#pragma once
// The adapter information window (dialog 12): a modeless child of the main
// window, created hidden and shown on request. Its tree arrives with the
// dialogs of the program; until then it is an empty window.
#include "ui/Dialog.h"

class CAdapterInfoDlg : public ui::Dialog {
public:
    static constexpr int IDD = 12;
    explicit CAdapterInfoDlg(QWidget* parent = nullptr);
};
