/*
 * Wraps a tree widget as a flat report list addressed by row and column. InitColumns must run
 * before cells are filled, since the constructor leaves the list without columns and SetItemText
 * rejects a column that does not exist. A new row starts with InsertItem, whose returned index is
 * then used to fill the other columns.
 */
#include "controls/MyListCtrl.h"

#include <QHeaderView>

#include <algorithm>

namespace {

struct Column {
    const char* heading;
    int width;
};
constexpr Column kColumns[] = {{"ID", 50},       {"type", 100},      {"day", 150},  {"start time", 70},
                               {"end time", 90}, {"file path", 180}, {"option", 90}};

} // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setColumnCount(0);
}

void CMyListCtrl::InitColumns()
{
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    setIconSize(QSize(iconSize / 2, iconSize / 2)); // no images are ever added
    QStringList headings;
    for (const Column& c : kColumns)
        headings << QString::fromLatin1(c.heading);
    // The columns must exist before their widths and alignments can be set below.
    setColumnCount(int(std::size(kColumns)));
    setHeaderLabels(headings);
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        header()->resizeSection(i, kColumns[i].width);
        headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    }
    header()->setStretchLastSection(false);
    setSelectionBehavior(QAbstractItemView::SelectRows); // full-row selection
    setAllColumnsShowFocus(true);
}

int CMyListCtrl::InsertItem(int row, const QString& text)
{
    // A row out of range is pulled to the nearest end: in a list of 3 rows, -1 becomes 0 and 99
    // becomes 3, which appends. The caller needs the returned row, as it may differ from the one
    // passed in.
    row = std::clamp(row, 0, topLevelItemCount());
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setToolTip(0, text);
    // The tree owns the item from here on.
    insertTopLevelItem(row, item);
    return row;
}

bool CMyListCtrl::SetItemText(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr || column < 0 || column >= columnCount())
        return false;
    item->setText(column, text);
    item->setToolTip(column, text); // info tips show texts that do not fit
    return true;
}

// A missing row reads as an empty string, so the result cannot tell it from an empty cell.
QString CMyListCtrl::GetItemText(int row, int column) const
{
    QTreeWidgetItem* item = topLevelItem(row);
    return item != nullptr ? item->text(column) : QString();
}

bool CMyListCtrl::DeleteItem(int row)
{
    // Taking the item out hands its ownership back, so it must be deleted here. A missing row
    // yields null, and deleting null does nothing.
    QTreeWidgetItem* item = takeTopLevelItem(row);
    delete item;
    return item != nullptr;
}

// Rows come back in ascending order. A caller that deletes them should go from last to first,
// since a removal shifts the rows after it.
std::vector<int> CMyListCtrl::GetSelectedRows() const
{
    std::vector<int> rows;
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

void CMyListCtrl::SetItemSelected(int row, bool selected)
{
    if (QTreeWidgetItem* item = topLevelItem(row))
        item->setSelected(selected);
}
