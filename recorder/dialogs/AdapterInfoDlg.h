#pragma once
// "Adapter Information": the tree of what is known of the adapter and the
// selected input port. The window lives as long as the main window and is
// shown and hidden any number of times; while hidden, a refresh costs nothing.
//
// The main window owns one, made once and left hidden:
//     adapterInfoDlg = std::make_unique<CAdapterInfoDlg>(this);
//     adapterInfoDlg->InitDialog();
// Adapter > Info and button 1001:   adapterInfoDlg->ShowInfo();
// timer 6 (every 1.5 s):            adapterInfoDlg->RefreshInfo(false);
#include "engine/adapters/InfoTreeModel.h"
#include "ui/ColorRef.h"
#include "ui/Dialog.h"

#include <functional>

class InfoTreeCtrl;

class CAdapterInfoDlg : public ui::Dialog {
public:
    enum : int {
        IDC_BITMAP = 1058,
        IDC_INFO_TREE = 1066,
    };
    static constexpr ui::COLORREF kTreeTextColour = 0x800000;

    struct Collaborators {
        // Builds (true) or updates (false) the tree; empty: the adapter manager.
        std::function<void(InfoTreeModel& tree, bool fullRebuild)> build;
    };

    explicit CAdapterInfoDlg(QWidget* parent = nullptr);
    CAdapterInfoDlg(QWidget* parent, Collaborators collaborators);
    ~CAdapterInfoDlg() override;

    // Nothing while the window is hidden.
    void RefreshInfo(bool fullRebuild);
    // Shows the window and builds the whole tree.
    void ShowInfo();

    InfoTreeCtrl* Tree() const { return tree; }
    const InfoTreeModel& Model() const { return model; }

protected:
    void OnInitDialog() override;
    // "Close" and Escape hide the window; it stays for the next Adapter > Info.
    void OnOK() override { hide(); }
    void OnCancel() override { hide(); }

private:
    Collaborators collaborators;
    InfoTreeCtrl* tree = nullptr;
    InfoTreeModel model;
};
