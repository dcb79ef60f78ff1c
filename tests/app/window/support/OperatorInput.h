#pragma once
// What the operator does with mouse and keys: an entry of a combo box
// chosen (a click opens the list, a click on the entry chooses it), a field
// typed into and left.
#include <QAbstractItemView>
#include <QApplication>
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

// Clicks into field, replaces its text by typing text and leaves it by Tab.
inline void TypeAndLeave(QWidget* field, const char* text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    QTest::keySequence(field, QKeySequence::SelectAll);
    for (const char* c = text; *c != '\0'; ++c)
        QTest::keyClick(QApplication::focusWidget(), *c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_FALSE(field->hasFocus());
}

} // namespace testsupport
