#pragma once
// Typing into a grid cell the way a user does.

#include "NextGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

// Types the text one key at a time, any character (QTest::keyClicks sends
// only Latin-1 letters).
inline void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Opens the cell's editor and returns it (nullptr when none opened).
inline QLineEdit* OpenCellEditor(TNextGrid& grid, int row, int column) {
    grid.setCurrentCell(row, column);
    grid.editItem(grid.item(row, column));
    return qobject_cast<QLineEdit*>(grid.viewport()->focusWidget());
}

// Opens the editor, replaces the text by typing the keys, presses Enter.
inline void TypeIntoCell(TNextGrid& grid, int row, int column, const QString& keys) {
    QLineEdit* editor = OpenCellEditor(grid, row, column);
    QVERIFY(editor);
    editor->selectAll();
    if (keys.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    TypeText(editor, keys);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the editor's text from its event loop.
    QCoreApplication::processEvents();
}
