/*
 * Copies an InfoTreeModel into tree lines and keeps a map from node id to line. When the model has
 * changed, Show throws the lines away and builds them anew, so whatever must survive is first
 * noted and put back afterwards; AddChildren does the building, depth first.
 */
#include "InfoTreeCtrl.h"

#include "engine/adapters/InfoTreeModel.h"

#include <QHeaderView>
#include <QScrollBar>

namespace {
constexpr int kNodeRole = Qt::UserRole + 1;
}

InfoTreeCtrl::InfoTreeCtrl(QWidget* parent) : QTreeWidget(parent), textColour(ui::SysColorWindowText())
{
    setHeaderHidden(true);
    setColumnCount(1);
    setUniformRowHeights(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
}

void InfoTreeCtrl::SetTextColor(ui::COLORREF colour)
{
    textColour = colour;
    QPalette pal = palette();
    pal.setColor(QPalette::Text, ui::FromColorRef(colour));
    setPalette(pal);
}

int InfoTreeCtrl::NodeOf(const QTreeWidgetItem* item) const
{
    return item != nullptr ? item->data(0, kNodeRole).toInt() : 0;
}

QTreeWidgetItem* InfoTreeCtrl::ItemOf(int nodeId) const
{
    auto it = items.find(nodeId);
    return it != items.end() ? it->second : nullptr;
}

void InfoTreeCtrl::Show(const InfoTreeModel& model)
{
    // The address is compared as well, since two models may have the same revision number.
    if (shown == &model && shownRevision == model.Revision())
        return;
    // The operator's place, by node id.
    std::map<int, bool> opened;
    for (const auto& [id, item] : items)
        opened[id] = item->isExpanded();
    const int current = NodeOf(currentItem());
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();

    setUpdatesEnabled(false);
    // Deletes the items, so the pointers in the map are dead from here until it is emptied and
    // filled again.
    clear();
    items.clear();
    AddChildren(model, InfoTreeModel::kNoItem, nullptr, opened);
    if (QTreeWidgetItem* item = ItemOf(current))
        setCurrentItem(item);
    // After setCurrentItem, which may itself scroll to the selected line.
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
    setUpdatesEnabled(true);
    shown = &model;
    shownRevision = model.Revision();
}

void InfoTreeCtrl::AddChildren(const InfoTreeModel& model, int parent, QTreeWidgetItem* parentItem,
                               const std::map<int, bool>& opened)
{
    for (const int id : model.Children(parent)) {
        auto* item = parentItem != nullptr ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(this);
        item->setText(0, QString::fromStdString(model.Text(id)));
        item->setData(0, kNodeRole, id);
        items[id] = item;
        AddChildren(model, id, item, opened);
        // The model's own choice counts only for ids that were not in the tree before: a line the
        // operator closed stays closed even if IsExpanded says true.
        auto it = opened.find(id);
        item->setExpanded(it != opened.end() ? it->second : model.IsExpanded(id));
    }
}
