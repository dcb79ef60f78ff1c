#pragma once
// Choosing an entry of a combo box with the mouse, as the operator does: a
// click opens the list, a click on the entry chooses it.
#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

// The entry whose text is text, or begins with it when flags say so.
inline void ClickEntry(QComboBox* combo, const QString& text, Qt::MatchFlags flags = Qt::MatchExactly)
{
    const int row = combo->findText(text, flags);
    ASSERT_GE(row, 0) << text.toStdString();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }));
    const QModelIndex entry = list->model()->index(row, 0);
    list->scrollTo(entry);
    const QPoint at = list->visualRect(entry).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->isVisible(); }));
}

} // namespace testsupport
