#pragma once
// The schedule list: a report list of seven columns, selected by whole rows.
#include <QTreeWidget>

#include <vector>

class CMyListCtrl : public QTreeWidget {
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);

    void InitColumns();

    // Report-list operations by row and column.
    int InsertItem(int row, const QString& text);
    bool SetItemText(int row, int column, const QString& text);
    QString GetItemText(int row, int column) const;
    int GetItemCount() const { return topLevelItemCount(); }
    bool DeleteItem(int row);
    void DeleteAllItems() { clear(); }
    std::vector<int> GetSelectedRows() const;
    void SetItemSelected(int row, bool selected);
};
