/*
 * Keeps the list sorted by a linear search at each insertion.
 */
#include "SortedListBox.h"

int SortedListBox::AddString(const QString& text)
{
    int at = count();
    for (int i = 0; i < count(); ++i) {
        // With a, B, c listed, b is not less than B and goes before c, at index 2.
        if (QString::compare(text, item(i)->text(), Qt::CaseInsensitive) < 0) {
            at = i;
            break;
        }
    }
    const QSignalBlocker quiet(this); // a program-made change is no selection of the user's
    insertItem(at, text);
    return at;
}

QStringList SortedListBox::Lines() const
{
    QStringList lines;
    for (int i = 0; i < count(); ++i)
        lines << item(i)->text();
    return lines;
}
