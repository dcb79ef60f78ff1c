#pragma once
// A list box that keeps its lines in alphabetical order, letter case ignored,
// as a sorted list box of the platform does.
#include "ui/ControlId.h"

#include <QListWidget>

class SortedListBox : public QListWidget, public ui::OrderedList {
public:
    explicit SortedListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
    // Inserts the line at its place and returns its index; an equal line
    // goes after the ones already there.
    int AddString(const QString& text) override;
    QStringList Lines() const;
};
