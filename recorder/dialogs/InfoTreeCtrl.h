#pragma once
// A tree control that shows an InfoTreeModel. A rebuilt tree keeps the
// operator's place: the selected line, the lines opened or closed by hand
// and the scroll position, all by the model's stable node ids.
#include "ui/ColorRef.h"

#include <QTreeWidget>

#include <cstdint>
#include <map>

class InfoTreeModel;

class InfoTreeCtrl : public QTreeWidget {
public:
    explicit InfoTreeCtrl(QWidget* parent = nullptr);

    void SetTextColor(ui::COLORREF colour);
    ui::COLORREF GetTextColor() const { return textColour; }
    // Shows the model's current content; an unchanged model costs nothing.
    void Show(const InfoTreeModel& model);
    // The node id of a line; 0 for none.
    int NodeOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* ItemOf(int nodeId) const;

private:
    void AddChildren(const InfoTreeModel& model, int parent, QTreeWidgetItem* parentItem,
                     const std::map<int, bool>& opened);

    ui::COLORREF textColour;
    std::map<int, QTreeWidgetItem*> items;
    const InfoTreeModel* shown = nullptr;
    std::uint64_t shownRevision = 0;
};
