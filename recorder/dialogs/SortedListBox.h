#pragma once
// A list box that keeps its lines in alphabetical order, letter case ignored,
// as a sorted list box of the platform does.
#include <QListWidget>

class SortedListBox : public QListWidget {
public:
    explicit SortedListBox(QWidget* parent = nullptr) : QListWidget(parent) {}
    // Inserts the line at its place and returns its index; an equal line
    // goes after the ones already there.
    int AddString(const QString& text);
    QStringList Lines() const;
};
